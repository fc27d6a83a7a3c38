#pragma once

#include <stdexcept>
#include <string>

// The one error every archive and bookmark file read or write raises: a truncated or damaged
// stream, an unknown class, a bad back-reference, a class version this program cannot read, a
// body that does not expand. The document catches it, reports it and stays empty.
class CArchiveException : public std::runtime_error {
public:
    enum class Cause {
        EndOfFile,   // the stream ended inside a value
        BadLength,   // a declared length or count the remaining input cannot hold
        BadClass,    // an unknown class name, or an object of an unexpected class
        BadIndex,    // a back-reference to nothing, or to the wrong kind of entry
        BadSchema,   // a class or record version this program cannot read
        BadFormat,   // anything else that is not a valid archive or container
        Compression, // the body does not compress or expand
        Overflow,    // too many objects, too deep a nesting, a value too large to write
    };

    CArchiveException(Cause cause, const std::string& what)
        : std::runtime_error(what), m_cause(cause) {}

    Cause GetCause() const { return m_cause; }
    // Where in the file (or, for a compressed body, in its expanded contents) the reader found
    // the fault; -1 when unknown. Position() of the reader, or the zlib stream's input taken.
    long long Position() const { return m_position; }
    // Whether Position counts bytes of the file itself (else of the expanded contents).
    bool PositionInFile() const { return m_inFile; }
    void SetPosition(long long position, bool inFile) {
        m_position = position;
        m_inFile = inFile;
    }

private:
    Cause m_cause;
    long long m_position = -1;
    bool m_inFile = false;
};
