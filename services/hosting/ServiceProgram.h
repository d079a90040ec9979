#pragma once
// Does an executable talk to the service manager? Read from the file at install
// time, so that an ordinary program can be offered the host instead of being
// ended by the SCM about 30 seconds after each start.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hosted
{
enum class ProgramKind {
    ServiceProgram,    // imports or names StartServiceCtrlDispatcher, or a .NET assembly
    NotServiceProgram, // a PE executable that never registers with the SCM
    BatchFile,         // .bat or .cmd
    NotPe,             // no PE executable image (a DLL counts as none)
    Unreadable,        // exists but cannot be read
    Missing,           // no such file (or a folder)
};

const char* ProgramKindName(ProgramKind kind);

// Random access to the bytes of an image. Read returns how many bytes it put in
// `buffer` (fewer at the end of the data, 0 past it or on a read error).
class ByteSource
{
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual size_t Read(uint64_t offset, void* buffer, size_t length) const = 0;
};

class MemorySource : public ByteSource
{
  public:
    MemorySource(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    size_t Read(uint64_t offset, void* buffer, size_t length) const override;

  private:
    const uint8_t* m_data;
    size_t m_size;
};

// The PE rules alone: ServiceProgram, NotServiceProgram or NotPe. Reads the
// headers, the import directory and the CLI header entry; only when none of
// them decides, searches the whole image for "StartServiceCtrlDispatcher" in
// bounded chunks. Every size and offset is checked against the data, and the
// import walk is capped, so any input ends quickly.
ProgramKind ClassifyImage(const ByteSource& image);

// The whole rule for a file: Missing, Unreadable, BatchFile by its extension,
// then the image rules.
ProgramKind ClassifyProgramFile(const char* path);

// The executable an install path names and what follows it, read by the
// install rules of services/scm/CommandLine.h: a quoted path is the text between
// the quotes; an unquoted one names a file as a whole when such a file exists
// (no arguments), else up to its first blank.
struct ProgramCommand {
    std::string program;
    std::string arguments; // the rest, leading blanks removed
};
ProgramCommand SplitProgramCommand(const std::string& path, bool (*fileExists)(const char* path));

} // namespace hosted
