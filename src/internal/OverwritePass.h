// One pass of an overwrite over a file's whole length, in chunks of
// kOverwriteChunk bytes and a last one of the rest. Each chunk is written at
// its own offset, so a write that fails or falls short does not end the
// pass: the next chunk goes on where it belongs, up to the end. Portable:
// the write itself is the caller's.
#pragma once

namespace di::detail {

/// The bytes of one write of the pass.
constexpr unsigned kOverwriteChunk = 255;

/// Calls write(unsigned long long offset, unsigned length) -> unsigned (the
/// bytes written) for offsets 0, 255, 510, ... until size bytes are covered.
/// What a write reports does not change the chunks that follow.
template <class Write> void OverwritePass(unsigned long long size, Write&& write) {
    for (unsigned long long offset = 0; offset < size; offset += kOverwriteChunk) {
        const unsigned long long left = size - offset;
        const unsigned length =
            left > kOverwriteChunk ? kOverwriteChunk : static_cast<unsigned>(left);
        write(offset, length);
    }
}

} // namespace di::detail
