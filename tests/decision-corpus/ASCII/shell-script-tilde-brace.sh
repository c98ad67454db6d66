#!/bin/sh
# Copies the sources and the documents into the build tree.
set -e
cd ~{src,doc}
for d in ~/{src,doc}; do cp -r "$d" build/; done
echo done
