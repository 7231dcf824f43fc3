// zarvex-encipher: pads a text file with zero bytes to a multiple of 16 and
// enciphers it block by block (CAST-256, electronic codebook) under the
// description key, for the module's description resource.
//
//   zarvex-encipher [--key <32 hex digits>] <text in> <binary out>
//
// Without --key the key the tool was built with is used; the build passes the key
// explicitly so that a natively built tool serves cross builds too.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "description/DescriptionKey.h"

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: zarvex-encipher [--key <32 hex digits>] <text in> <binary out>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    uint8_t key[DescriptionKey::kKeyBytes];
    if (!description::parseKeyHex(ZARVEX_DESCRIPTION_KEY_HEX, key))
        return usage();
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--key") == 0)
    {
        if (arg + 1 >= argc || !description::parseKeyHex(argv[arg + 1], key))
        {
            std::fprintf(stderr, "zarvex-encipher: --key needs 32 hex digits\n");
            return 2;
        }
        arg += 2;
    }
    if (argc - arg != 2)
        return usage();
    const char* inPath = argv[arg];
    const char* outPath = argv[arg + 1];

    std::ifstream in(inPath, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "zarvex-encipher: cannot read %s\n", inPath);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reader stops at the first zero byte: a text holding one would lose its tail.
    if (text.find('\0') != std::string::npos)
    {
        std::fprintf(stderr, "zarvex-encipher: %s contains a zero byte\n", inPath);
        return 1;
    }

    const std::string enciphered = description::encipherDescription(text, DescriptionKey(key));
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(enciphered.data(), std::streamsize(enciphered.size()));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "zarvex-encipher: cannot write %s\n", outPath);
        std::remove(outPath);
        return 1;
    }
    return 0;
}
