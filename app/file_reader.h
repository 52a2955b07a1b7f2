// The bytes of an equation file, read to its end.
#ifndef CALC_MATRIX_APP_FILE_READER_H_
#define CALC_MATRIX_APP_FILE_READER_H_

#include <string>
#include <string_view>

#include "core/byte_block.h"

// The bytes read from a file, in a buffer of their own.
class FileContent {
 public:
  std::string_view bytes() const {
    return {static_cast<const char*>(buffer_.data()), length_};
  }
  // The bytes before the first NUL, or all of them when there is none. The
  // NUL is searched for in each chunk as it arrives, while the chunk is
  // still in the cache.
  std::string_view text() const {
    return {static_cast<const char*>(buffer_.data()), text_length_};
  }

 private:
  friend FileContent ReadFileToEnd(const std::string& path);

  ByteBlock buffer_;  // at least length_ bytes
  std::size_t length_ = 0;
  std::size_t text_length_ = 0;
  bool nul_found_ = false;
};

// Reads the file at `path` until the system reports its end, whatever
// length it reports beforehand: regular files, files under /proc and /sys,
// pipes and FIFOs alike (opening a FIFO waits for a writer). A file that
// grows or shrinks meanwhile gives what was read. Directories and devices
// are refused without being opened. Reads in bounded chunks and raises a
// signal that arrived between them, so an interrupt acts within one chunk.
//
// Raises EFOpenError naming the absolute path and the system's reason when
// the file cannot be opened or read, or names a directory (EISDIR) or a
// device (ESPIPE); EOutOfMemory when no buffer can be had.
FileContent ReadFileToEnd(const std::string& path);

#endif  // CALC_MATRIX_APP_FILE_READER_H_
