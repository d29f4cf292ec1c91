// mkskel: turns the skeleton source into the built-in line table.
//
// Usage: mkskel <skeleton> <output.cpp>
// Each line of the skeleton becomes one string of `skel`, without its line
// terminator; a null entry ends the table.  Nothing in the text is
// interpreted: control lines and m4 calls are kept for the generator's
// skeleton reader.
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
        "const char* skel[] = {\n";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out_text += "  \"";
        for (unsigned char c : line) {
            if (c == '\\' || c == '"') {
                out_text += '\\';
                out_text += static_cast<char>(c);
            } else if (c == '\t') {
                out_text += "\\t";
            } else if (c < 0x20 || c >= 0x7f) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\%03o", c);
                out_text += esc;
            } else if (c == '?') {
                out_text += "\\?";   // never form a trigraph
            } else {
                out_text += static_cast<char>(c);
            }
        }
        out_text += "\",\n";
    }
    out_text += "  nullptr\n};\n";
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << out_text;
    if (!out) {
        std::cerr << "mkskel: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
