// The bytes of an equation file, read to its end.
#ifndef CALC_MATRIX_APP_FILE_READER_H_
#define CALC_MATRIX_APP_FILE_READER_H_

#include <string>
#include <string_view>
#include <utility>

#include "core/byte_block.h"

// The text of a file's bytes: the bytes before the first NUL, or all of
// them when there is none. What comes behind a NUL is never looked at.
std::string_view TextBeforeNul(std::string_view bytes);

// The bytes read from a file, in a buffer of their own.
class FileContent {
 public:
  FileContent() = default;
  // The first `length` bytes of `buffer`, of which the first `text_length`
  // are the text (TextBeforeNul of the bytes).
  FileContent(ByteBlock buffer, std::size_t length, std::size_t text_length)
      : buffer_(std::move(buffer)),
        length_(length),
        text_length_(text_length) {}

  std::string_view bytes() const {
    return {static_cast<const char*>(buffer_.data()), length_};
  }
  std::string_view text() const {
    return {static_cast<const char*>(buffer_.data()), text_length_};
  }

 private:
  ByteBlock buffer_;  // at least length_ bytes
  std::size_t length_ = 0;
  std::size_t text_length_ = 0;
};

// Reads the file at `path` until the system reports its end, whatever
// length it reports beforehand: regular files, files under /proc and /sys,
// pipes and FIFOs alike (a FIFO waits for a writer, a file under another
// process's lease for its release). A file that grows or shrinks meanwhile
// gives what was read. Directories and devices are refused without being
// opened. Reads in bounded chunks and raises a signal that arrived between
// them, so an interrupt acts within one chunk; every wait on another
// process lets an interrupt in.
//
// Raises EFOpenError naming the absolute path and the system's reason when
// the file cannot be opened or read, or names a directory (EISDIR) or a
// device (ENOTSUP); EOutOfMemory when no buffer can be had. The text is
// found as the bytes arrive, each read's bytes searched for a NUL while
// they are still in the cache.
FileContent ReadFileToEnd(const std::string& path);

#endif  // CALC_MATRIX_APP_FILE_READER_H_
