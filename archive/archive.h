// Opening a possibly compressed archive as one stream of tar data.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>

// A stream of tar data: the file itself, or the read end of a pipe fed by a
// decompressor child. Destruction closes the stream and reaps the child.
struct archive_stream {
  FILE* fp = nullptr;
  pid_t pid = 0;  // decompressor, 0 when the file is plain tar
  archive_stream() = default;
  archive_stream(const archive_stream&) = delete;
  archive_stream& operator=(const archive_stream&) = delete;
  ~archive_stream();
};

// Opens path, recognising gzip and zstd by their magic bytes; null on
// failure (nothing printed).
std::unique_ptr<archive_stream> archive_open(const std::string& path);
// Closes the stream and waits for the decompressor: its exit status, 0 when
// there was none, -1 when it died of a signal. A reader that stopped before
// the end of the data (end-of-archive block, callback stop) makes the
// decompressor die of SIGPIPE, so the status tells a damaged archive only
// after a walk that ended without the end-of-archive block. Safe to call once; the
// destructor then does nothing.
int archive_close(archive_stream& a);
