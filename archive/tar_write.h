// Writing ustar archives of regular files (repository databases).
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

using tar_block = std::array<unsigned char, 512>;

// One ustar header block with mode 0644, owner 0:0 and a valid checksum.
// name goes into the name field (cut after 100 bytes) and prefix into the
// prefix field (cut after 155 bytes).
tar_block tw_block(std::string_view name, std::string_view prefix, int64_t size, int64_t mtime,
                   char type);
// Writes the header of a regular file of size bytes stamped with the
// current time. A name longer than 100 bytes is split into the prefix and
// name fields at a "/", or, when no split fits, announced by a pax path
// record, so that readers see it whole. 0 when everything was written,
// else -1.
int tw_header(FILE* fp, std::string_view name, int64_t size);
// Header, data and zero padding to the next block: 0 / -1.
int tw_member(FILE* fp, std::string_view name, std::string_view data);
// The two zero blocks that end an archive: 0 / -1.
int tw_end(FILE* fp);
