"""Converts every file under a folder to UTF-8 in place, on a Dask cluster:
a bag over the files, one charsetrecode.convert_file per file on whichever
worker takes it. A local cluster here; give a scheduler's address to run
the same on many machines, whose workers see the same files.

    python3 convert_tree_with_dask.py FOLDER [SCHEDULER-ADDRESS]
"""

import os
import sys

import dask.bag


def convert(path):
    # Imported on the worker, which may be another machine.
    import charsetrecode

    try:
        done = charsetrecode.convert_file(path, in_place=True)
        return {"path": path, "action": done.action, "charset": done.charset, "reason": done.reason}
    except (charsetrecode.RecodeError, OSError) as failure:
        return {"path": path, "action": "failed", "reason": str(failure)}


def files_under(folder):
    for parent, folders, names in os.walk(folder):
        folders.sort()
        for name in sorted(names):
            path = os.path.join(parent, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


def convert_tree(folder, scheduler=None, files_per_task=64):
    paths = list(files_under(folder))
    bag = dask.bag.from_sequence(paths, partition_size=files_per_task)
    if scheduler is None:
        # Processes of this machine: every convert_file releases the GIL,
        # so threads would do as well.
        return bag.map(convert).compute(scheduler="processes")
    from dask.distributed import Client

    with Client(scheduler):
        return bag.map(convert).compute()


if __name__ == "__main__":
    results = convert_tree(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
    for result in results:
        print(f"{result['path']}: {result['action']} {result.get('charset') or result.get('reason', '')}")
    sys.exit(1 if any(r["action"] == "failed" for r in results) else 0)
