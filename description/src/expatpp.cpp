/*
 * Wraps one expat parser and turns its C callbacks into calls of the object's own handler methods.
 * The constructor registers the trampolines with the object as user data. While feed runs, expat
 * calls them, and each goes through ExpatCallbacks::guard to its method. A false from feed can
 * mean malformed input or an exception kept by guard; rethrowHandlerError tells them apart by
 * throwing in the second case, and errorMessage and errorLine describe the parser's own error.
 */
#include "description/expatpp.h"

#include <expat.h>

// ZARVEX_EXPAT_HAS_REPARSE_DEFERRAL: the build found XML_SetReparseDeferralEnabled.
// Such an expat may hold back a large token until much more input has arrived;
// the reader needs every complete element of a load reported by its end.

// The handlers run inside expat, a C library: what they throw is kept, the parser
// stopped, and the exception rethrown once expat has returned.
struct ExpatCallbacks
{
    // user must be the very expatpp pointer given to XML_SetUserData, because the cast from void*
    // checks nothing.
    template <typename F> static void guard(void* user, F handler)
    {
        auto* reader = static_cast<expatpp*>(user);
        try
        {
            handler(*reader);
        }
        catch (...)
        {
            reader->m_handlerError = std::current_exception();
            // XML_FALSE makes the stop final: XML_Parse reports an error, so feed answers false
            // and hasFailed true. Expat may still deliver a few events afterwards, such as the end
            // of an empty element.
            XML_StopParser(reader->m_pParser, XML_FALSE);
        }
    }
};

namespace
{

void XMLCALL startTrampoline(void* user, const XML_Char* name, const XML_Char** attributes)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onElementStart(name, attributes); });
}

void XMLCALL endTrampoline(void* user, const XML_Char* name)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onElementEnd(name); });
}

// The text is not null-terminated, so length must go along with it; expat may also split one run
// of text over several calls.
void XMLCALL textTrampoline(void* user, const XML_Char* text, int length)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onText(text, length); });
}

void XMLCALL processingTrampoline(void* user, const XML_Char* target, const XML_Char* data)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onProcessingInstruction(target, data); });
}

void XMLCALL defaultTrampoline(void* user, const XML_Char* text, int length)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onDefault(text, length); });
}

int XMLCALL notStandaloneTrampoline(void* user)
{
    // Stays 0 when the handler throws, which expat takes as a refusal of the document.
    int answer = 0;
    ExpatCallbacks::guard(user, [&](expatpp& r) { answer = r.onNotStandalone(); });
    return answer;
}

void XMLCALL unparsedEntityTrampoline(void* user, const XML_Char* entityName, const XML_Char* base,
                                      const XML_Char* systemId, const XML_Char* publicId,
                                      const XML_Char* notationName)
{
    ExpatCallbacks::guard(user, [&](expatpp& r)
                          { r.onUnparsedEntity(entityName, base, systemId, publicId, notationName); });
}

void XMLCALL notationTrampoline(void* user, const XML_Char* notationName, const XML_Char* base,
                                const XML_Char* systemId, const XML_Char* publicId)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onNotation(notationName, base, systemId, publicId); });
}

void XMLCALL namespaceStartTrampoline(void* user, const XML_Char* prefix, const XML_Char* uri)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onNamespaceStart(prefix, uri); });
}

void XMLCALL namespaceEndTrampoline(void* user, const XML_Char* prefix)
{
    ExpatCallbacks::guard(user, [&](expatpp& r) { r.onNamespaceEnd(prefix); });
}

} // namespace

expatpp::expatpp()
    : m_pParser(XML_ParserCreate(nullptr))
{
    // Expat keeps this address for the callbacks, so the object must stay in place while it
    // parses.
    XML_SetUserData(m_pParser, this);
    XML_SetElementHandler(m_pParser, startTrampoline, endTrampoline);
    XML_SetCharacterDataHandler(m_pParser, textTrampoline);
    XML_SetProcessingInstructionHandler(m_pParser, processingTrampoline);
    // Setting this handler also stops expat from expanding internally defined general entities:
    // their references arrive in onDefault instead of as text. The predefined ones, such as &amp;,
    // still reach onText.
    XML_SetDefaultHandler(m_pParser, defaultTrampoline);
    XML_SetUnparsedEntityDeclHandler(m_pParser, unparsedEntityTrampoline);
    XML_SetNotationDeclHandler(m_pParser, notationTrampoline);
    XML_SetNotStandaloneHandler(m_pParser, notStandaloneTrampoline);
    XML_SetNamespaceDeclHandler(m_pParser, namespaceStartTrampoline, namespaceEndTrampoline);
}

expatpp::~expatpp()
{
    XML_ParserFree(m_pParser);
}

void expatpp::onElementStart(const char*, const char**) {}
void expatpp::onElementEnd(const char*) {}
void expatpp::onText(const char*, int) {}
void expatpp::onProcessingInstruction(const char*, const char*) {}
void expatpp::onDefault(const char*, int) {}
// Asked when a document has an external subset or a parameter entity reference without being
// declared standalone. The 0 here makes parsing fail; a nonzero answer lets it go on.
int expatpp::onNotStandalone()
{
    return 0;
}
void expatpp::onUnparsedEntity(const char*, const char*, const char*, const char*, const char*) {}
void expatpp::onNotation(const char*, const char*, const char*, const char*) {}
void expatpp::onNamespaceStart(const char*, const char*) {}
void expatpp::onNamespaceEnd(const char*) {}

bool expatpp::feed(const char* data, int length, bool isFinal, [[maybe_unused]] bool isLastOfRun)
{
#ifdef ZARVEX_EXPAT_HAS_REPARSE_DEFERRAL
    // Must precede XML_Parse to affect this call. Deferral is switched on again afterwards,
    // whether or not parsing succeeded, so that it applies to the next run.
    if (isLastOfRun)
        XML_SetReparseDeferralEnabled(m_pParser, XML_FALSE);
#endif
    const XML_Status status = XML_Parse(m_pParser, data, length, isFinal ? 1 : 0);
#ifdef ZARVEX_EXPAT_HAS_REPARSE_DEFERRAL
    if (isLastOfRun)
        XML_SetReparseDeferralEnabled(m_pParser, XML_TRUE);
#endif
    return status != XML_STATUS_ERROR;
}

void expatpp::rethrowHandlerError()
{
    if (!m_handlerError)
        return;
    // The member is cleared before the throw, so an exception is delivered once and a second call
    // simply returns.
    std::exception_ptr error = m_handlerError;
    m_handlerError = nullptr;
    std::rethrow_exception(error);
}

bool expatpp::hasFailed() const
{
    return XML_GetErrorCode(m_pParser) != XML_ERROR_NONE;
}

const char* expatpp::errorMessage() const
{
    // XML_ErrorString gives null for XML_ERROR_NONE, hence the empty string when nothing has
    // failed.
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(m_pParser));
    return text ? text : "";
}

unsigned long expatpp::errorLine() const
{
    // Expat counts lines from 1. The width of its line type depends on how expat was built, so the
    // cast fixes it for callers.
    return static_cast<unsigned long>(XML_GetCurrentLineNumber(m_pParser));
}
