// Thin owner of one expat parser: the parser's callbacks become virtual
// operations of the object. All handlers are empty here; a reader overrides the
// ones it needs. Not copyable.
#pragma once

#include <exception>

struct XML_ParserStruct;

class expatpp
{
  public:
    // Creates the parser with no encoding given (the text is taken as UTF-8) and
    // registers every trampoline.
    expatpp();
    virtual ~expatpp();

    expatpp(const expatpp&) = delete;
    expatpp& operator=(const expatpp&) = delete;

    virtual void onElementStart(const char* name, const char** attributes);
    virtual void onElementEnd(const char* name);
    virtual void onText(const char* text, int length);
    virtual void onProcessingInstruction(const char* target, const char* data);
    virtual void onDefault(const char* text, int length);
    virtual int onNotStandalone();
    virtual void onUnparsedEntity(const char* entityName, const char* base, const char* systemId,
                                  const char* publicId, const char* notationName);
    virtual void onNotation(const char* notationName, const char* base, const char* systemId,
                            const char* publicId);
    virtual void onNamespaceStart(const char* prefix, const char* uri);
    virtual void onNamespaceEnd(const char* prefix);

  protected:
    // Feeds one piece of the document; false when expat reports an error. A piece
    // marked last of a run has expat look at everything it holds now, so that no
    // complete element waits for later input.
    bool feed(const char* data, int length, bool isFinal, bool isLastOfRun = false);

    // Rethrows what a handler threw during the last feed, which stopped the parser
    // there (feed answered false); nothing when none did. No exception unwinds
    // through expat itself.
    void rethrowHandlerError();

    // True once expat has reported an error; it stays so for the parser's life.
    bool hasFailed() const;

    // expat's message for its error code, and the line it reports.
    const char* errorMessage() const;
    unsigned long errorLine() const;

  private:
    friend struct ExpatCallbacks;

    XML_ParserStruct* m_pParser;
    std::exception_ptr m_handlerError;
};
