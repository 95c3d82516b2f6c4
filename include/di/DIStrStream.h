// DIStrStream is a string output stream: anything an std::ostream accepts
// can be written to it, and it hands over the text written so far as a
// NUL-terminated text or an RWCString, as often as asked, while writing goes
// on. The stream owns its buffer and frees it when it goes.
//
// The put position can be moved within what was written, as with an
// std::ostringstream (seekp from the beginning, the current position or the
// end); writing there overwrites, and the text is still everything written
// so far. A position before the start or past the end fails (failbit).
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

#include <ostream>
#include <streambuf>
#include <string>

class DI_API DIStrStream : public std::ostream {
public:
    /// An empty stream.
    DIStrStream();
    DIStrStream(const DIStrStream&) = delete;
    DIStrStream& operator=(const DIStrStream&) = delete;
    virtual ~DIStrStream();

    /// The text written so far, NUL-terminated. Valid until the next
    /// insertion (which may move the buffer) or the stream's destruction.
    operator const char*();
    /// The same text as a string (up to its first NUL, as the text is read).
    operator RWCString();

private:
    // The stream's buffer: a growing block that always keeps one byte free
    // after the text for the NUL the conversion writes there.
    class Buffer : public std::streambuf {
    public:
        Buffer();
        const char* Text();

    protected:
        int_type overflow(int_type c) override;
        pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                         std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    private:
        /// The length of the text: the furthest the put position has been.
        std::size_t End();
        /// Makes the whole block the put area with the put position at `at`.
        void PutAt(std::size_t at);

        std::string block_;
        std::size_t end_; ///< the text's length as last recorded (see End)
    };

    Buffer buffer_;
};
