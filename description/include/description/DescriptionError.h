// The one exception of the description layer: the reader's parse error and a
// missing description resource. The editor catches the parse error (the "Error
// 21" box); a missing resource goes on to whoever made the editor load, which
// reports it. It never crosses a C interface.
#pragma once

#include <stdexcept>
#include <string>

namespace description
{

class DescriptionError : public std::runtime_error
{
  public:
    explicit DescriptionError(const std::string& text)
        : std::runtime_error(text)
    {
    }
};

} // namespace description
