// mkskel: turns the skeleton source into the built-in line table.
//
// Usage: mkskel <skeleton> <output.cpp>
// Each line of the skeleton becomes one string of `skel`, without its line
// terminator; a null entry ends the table.  Nothing in the text is
// interpreted: control lines and m4 calls are kept for the generator's
// skeleton reader.  For that reader the names the skeleton gives to
// m4_define (the words after each "m4_define(", blanks and "[[") become
// `skel_macro_names`, also null-terminated; and where each line starts in
// the skeleton's text (the lines joined, each with its newline) becomes
// `skel_offsets`, with the text's length last, and the text itself
// becomes `skel_text`.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: mkskel <skeleton> <output.cpp>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "mkskel: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::string out_text =
        "// Generated from the skeleton source by mkskel; do not edit.\n"
        "#include \"sorndef.h\"\n\n"
        "extern const char* const skel[] = {\n";
    std::string line, names, offsets = "  0,\n", joined;
    long offset = 0;
    auto is_word_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (std::size_t at = line.find("m4_define("); at != std::string::npos;
             at = line.find("m4_define(", at + 1)) {
            std::size_t q = at + 10;
            while (q < line.size() && line[q] == ' ')
                ++q;
            if (line.compare(q, 2, "[[") != 0)
                continue;
            std::size_t end = q + 2;
            while (end < line.size() && is_word_char(line[end]))
                ++end;
            names += "  \"" + line.substr(q + 2, end - q - 2) + "\",\n";
        }
        std::string escaped;
        for (unsigned char c : line) {
            if (c == '\\' || c == '"') {
                escaped += '\\';
                escaped += static_cast<char>(c);
            } else if (c == '\t') {
                escaped += "\\t";
            } else if (c < 0x20 || c >= 0x7f) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\%03o", c);
                escaped += esc;
            } else if (c == '?') {
                escaped += "\\?";   // never form a trigraph
            } else {
                escaped += static_cast<char>(c);
            }
        }
        out_text += "  \"" + escaped + "\",\n";
        joined += "  \"" + escaped + "\\n\"\n";
        offset += static_cast<long>(line.size()) + 1;
        offsets += "  " + std::to_string(offset) + ",\n";
    }
    out_text += "  nullptr\n};\n\nconst char* const skel_macro_names[] = {\n" + names + "  nullptr\n};\n";
    out_text += "\nconst long skel_offsets[] = {\n" + offsets + "};\n";
    out_text += "\nextern const char skel_text[] =\n" + joined + "  \"\";\n";
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << out_text;
    if (!out) {
        std::cerr << "mkskel: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
