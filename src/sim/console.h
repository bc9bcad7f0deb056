// Console output as the step writes it (the report): one line of plain text
// at a time. The platform's consoles and the tests' implement it.
#pragma once

#include <string>

namespace fluid {

class console {
public:
    virtual ~console() = default;
    // Writes `text`, then CR LF, then flushes.
    virtual void printline(const std::string& text) = 0;
    // The errno value that stopped the first line that could not be written
    // (a full disk, a closed pipe), or 0 while every line went out.
    virtual int failure() const { return 0; }
};

}  // namespace fluid
