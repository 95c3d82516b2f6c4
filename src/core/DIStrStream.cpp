#include "di/DIStrStream.h"

DIStrStream::Buffer::Buffer() : block_(64, '\0') {
    // The put area leaves the block's last byte free for the NUL.
    setp(&block_[0], &block_[0] + block_.size() - 1);
}

DIStrStream::Buffer::int_type DIStrStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const std::string::size_type used = pptr() - pbase();
    block_.resize(block_.size() * 2);
    setp(&block_[0], &block_[0] + block_.size() - 1);
    pbump(static_cast<int>(used));
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

DIStrStream::Buffer::pos_type DIStrStream::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which) {
    // Only telling the put position is offered (tellp).
    if (off == 0 && dir == std::ios_base::cur && (which & std::ios_base::out))
        return pos_type(off_type(pptr() - pbase()));
    return pos_type(off_type(-1));
}

const char* DIStrStream::Buffer::Text() {
    *pptr() = '\0'; // the byte kept free after the text; the next write overwrites it
    return pbase();
}

DIStrStream::DIStrStream() : std::ostream(nullptr) {
    rdbuf(&buffer_);
}

DIStrStream::~DIStrStream() = default;

DIStrStream::operator const char*() {
    return buffer_.Text();
}

DIStrStream::operator RWCString() {
    return RWCString(buffer_.Text());
}
