#pragma once
#include <functional>
#include <iostream>
#include <string>
#include <utility>

// Where the viewer's console lines go. A report is written whole and flushed: a
// line (the text may hold more) with its line end, or the start of a line that a
// later report ends. Without writers of its own, on standard output and standard error.
class Console {
public:
    using Writer = std::function<void(const std::string& text)>;

    Console() = default;
    Console(Writer out, Writer err) : out(std::move(out)), err(std::move(err)) {}

    void Line(const std::string& text) const { Write(out, std::cout, text + "\n"); }
    void Start(const std::string& text) const { Write(out, std::cout, text); }
    void Error(const std::string& text) const { Write(err, std::cerr, text + "\n"); }

private:
    static void Write(const Writer& writer, std::ostream& stream, const std::string& text) {
        if (writer) {
            writer(text);
        } else {
            stream << text << std::flush;
        }
    }

    Writer out;
    Writer err;
};
