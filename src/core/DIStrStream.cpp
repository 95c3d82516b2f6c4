#include "di/DIStrStream.h"

#include <limits>

DIStrStream::Buffer::Buffer() : block_(64, '\0'), end_(0) {
    PutAt(0);
}

std::size_t DIStrStream::Buffer::End() {
    const std::size_t put = pptr() - pbase();
    if (put > end_)
        end_ = put;
    return end_;
}

void DIStrStream::Buffer::PutAt(std::size_t at) {
    // The put area leaves the block's last byte free for the NUL.
    char* const base = &block_[0];
    setp(base, base + block_.size() - 1);
    // pbump takes an int: advance in steps that cannot wrap past 2 GiB.
    const std::size_t step = static_cast<std::size_t>(std::numeric_limits<int>::max());
    for (; at > step; at -= step)
        pbump(static_cast<int>(step));
    pbump(static_cast<int>(at));
}

DIStrStream::Buffer::int_type DIStrStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    End();
    const std::size_t used = pptr() - pbase();
    const std::size_t size = block_.size();
    const std::size_t most = block_.max_size();
    if (size >= most)
        return traits_type::eof();
    block_.resize(size <= most / 2 ? 2 * size : most);
    PutAt(used);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

DIStrStream::Buffer::pos_type DIStrStream::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which) {
    // An output stream only: there is no get position to move.
    const pos_type fail = pos_type(off_type(-1));
    if ((which & std::ios_base::in) || !(which & std::ios_base::out))
        return fail;
    const std::size_t end = End();
    std::size_t from = 0;
    if (dir == std::ios_base::cur)
        from = pptr() - pbase();
    else if (dir == std::ios_base::end)
        from = end;
    else if (dir != std::ios_base::beg)
        return fail;
    // The new position must lie within the text: 0 to its length.
    std::size_t at = 0;
    if (off < 0) {
        const std::size_t back = static_cast<std::size_t>(-(off + 1)) + 1;
        if (back > from)
            return fail;
        at = from - back;
    } else {
        const std::size_t ahead = static_cast<std::size_t>(off);
        if (ahead > end - from)
            return fail;
        at = from + ahead;
    }
    PutAt(at);
    return pos_type(off_type(at));
}

DIStrStream::Buffer::pos_type DIStrStream::Buffer::seekpos(pos_type pos,
                                                           std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

const char* DIStrStream::Buffer::Text() {
    // The byte after the text is always in the block (the put area ends one
    // before it); the next write there overwrites it.
    block_[End()] = '\0';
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
