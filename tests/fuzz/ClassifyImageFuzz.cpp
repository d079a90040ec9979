// The PE rules over arbitrary bytes: every input ends with one of the three
// image answers, and an image that holds the dispatcher's name as text is
// always a service program.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "services/hosting/ServiceProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const hosted::ProgramKind kind = hosted::ClassifyImage(hosted::MemorySource(data, size));
    if (kind != hosted::ProgramKind::ServiceProgram && kind != hosted::ProgramKind::NotServiceProgram &&
        kind != hosted::ProgramKind::NotPe)
        std::abort();
    const char text[] = "StartServiceCtrlDispatcher";
    const bool named = memmem(data, size, text, sizeof text - 1) != nullptr;
    if (named && kind == hosted::ProgramKind::NotServiceProgram)
        std::abort();
    if (size < 64 && kind != hosted::ProgramKind::NotPe)
        std::abort();
    return 0;
}
