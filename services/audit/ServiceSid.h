#pragma once
// The SID Windows gives each service (NT SERVICE\<name>): S-1-5-80 followed
// by the SHA-1 of its name in upper case (UTF-16), as five numbers.
#include <array>
#include <cstdint>
#include <string>

namespace audit
{

// The SHA-1 digest of the bytes.
std::array<uint8_t, 20> Sha1(const void* data, size_t size);

// "S-1-5-80-..." for the service name (ANSI, any case).
std::string ServiceSid(const std::string& serviceName);

} // namespace audit
