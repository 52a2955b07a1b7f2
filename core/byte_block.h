// An owned, resizable block of zero-filled bytes: the storage under the
// file reader's content and the matrices' elements.
//
// A large block is an anonymous private mapping of its own: its pages read
// as zero and take no memory until they are first touched, so a block that
// is mostly never used costs nothing, and growing it moves pages instead of
// copying bytes. A small block would pay
// two system calls and a page fault for a mapping of its own, more than
// its whole use costs, so it comes from the heap, zeroed, instead. Nothing
// here raises: a request the system refuses is reported by the result, and
// the caller names the error.
#ifndef CALC_MATRIX_CORE_BYTE_BLOCK_H_
#define CALC_MATRIX_CORE_BYTE_BLOCK_H_

#include <cstddef>

class ByteBlock {
 public:
  ByteBlock() = default;
  ByteBlock(ByteBlock&& other) noexcept;
  ByteBlock& operator=(ByteBlock&& other) noexcept;
  ~ByteBlock();

  // Replaces the block by a new one of `bytes` zero bytes (none for 0).
  // Returns false when the system refuses; the block is then empty.
  bool Map(std::size_t bytes);

  // Makes the block `bytes` long, keeping its content; bytes beyond the
  // old size read as zero. The content may move to another address.
  // Returns false, leaving the block as it was, when the system refuses.
  bool Resize(std::size_t bytes);

  // Makes the pages that hold bytes [offset, offset + bytes) present and
  // writable now, with one system call instead of a fault for each page,
  // for a range the caller is about to fill. Does nothing for a block from
  // the heap, or where the system lacks the call.
  void Prefault(std::size_t offset, std::size_t bytes);

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();

  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool on_heap_ = false;
};

#endif  // CALC_MATRIX_CORE_BYTE_BLOCK_H_
