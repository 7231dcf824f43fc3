// Finding the enciphered GUI description among the module's resources.
#pragma once

#include <iosfwd>

namespace description
{

// Type name of the description resource; its id comes from the editor's
// resource descriptor (2001 in this plug-in).
constexpr const char* kDescriptionResourceType = "BINARY";

// The error text a missing description resource raises.
constexpr const char* kResourceNotFound = "Resource Not Found";

// Copies the bytes of resource "BINARY" id into out (the enciphered stream the
// editor hands to decipherDescription). False, and nothing written, when the
// module has no such resource.
bool loadResourceBytes(int id, std::ostream& out);

// The same, raising DescriptionError("Resource Not Found") when it is missing.
void readResourceBytes(int id, std::ostream& out);

// The whole standard path for editors that keep the default deciphering: loads
// resource "BINARY" id and deciphers it under the program's description key into
// plain, ready for XmlParser::parse (read from its start). Raises
// DescriptionError("Resource Not Found") when the resource is missing.
void readDescriptionText(int id, std::iostream& plain);

} // namespace description
