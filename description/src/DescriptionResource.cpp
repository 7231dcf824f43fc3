/*
 * Fetches a description stored as a module resource and turns it into plain text for the parser.
 * readDescriptionText chains the steps: load the bytes, decipher them with the program's key,
 * rewind the result.
 */
#include "description/DescriptionResource.h"

#include <sstream>

#include "description/DescriptionError.h"
#include "description/DescriptionKey.h"
#include "platform/Resources.h"

namespace description
{

bool loadResourceBytes(int id, std::ostream& out)
{
    platform::ResourceData data;
    if (!platform::loadModuleResource(id, kDescriptionResourceType, data))
        return false;
    // An empty resource still counts as found; it just writes nothing.
    if (data.data && data.size > 0)
        out.write(reinterpret_cast<const char*>(data.data), std::streamsize(data.size));
    return true;
}

void readResourceBytes(int id, std::ostream& out)
{
    if (!loadResourceBytes(id, out))
        throw DescriptionError(kResourceNotFound);
}

void readDescriptionText(int id, std::iostream& plain)
{
    std::stringstream enciphered(std::ios::in | std::ios::out | std::ios::binary);
    readResourceBytes(id, enciphered);
    decipherDescription(enciphered, plain);
    // The reader starts at the first byte whatever the write position is.
    plain.seekg(0);
}

} // namespace description
