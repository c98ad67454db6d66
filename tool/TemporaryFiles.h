#pragma once

namespace charset_recode {

// Makes SIGINT, SIGTERM and SIGHUP remove the files registered below before
// the process ends by the signal, and a write past a file-size limit fail
// with EFBIG instead of ending the process: after any failure the files the
// tool was to replace are as they were, and nothing of it is left.
void RemoveTemporaryFilesOnSignals();

// While it lives, the file at `path` is removed if a signal ends the
// process. The path is copied; one too long to keep is not registered.
class TemporaryFileGuard {
public:
  explicit TemporaryFileGuard(const char* path) noexcept;
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

private:
  int slot_;
};

} // namespace charset_recode
