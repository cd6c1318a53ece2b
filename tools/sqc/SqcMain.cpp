// sqc: compiles a script file into the compiled-closure stream that the game loads.
//   sqc <source> -o <output>
// Exit code 0 on success; 1 with "file:line:column: error: message" on standard error for a
// script that does not compile; 2 for bad arguments or files that cannot be read or written.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "script/squirrel.h"

namespace {

void printToStderr(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

SQInteger writeToFile(SQUserPointer file, SQUserPointer data, SQInteger size) {
    return SQInteger(std::fwrite(data, 1, size_t(size), static_cast<FILE*>(file)));
}

int usage() {
    std::fprintf(stderr, "usage: sqc <source> -o <output>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        if (a == "-o" && k + 1 < argc) {
            output = argv[++k];
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            return usage();
        }
    }
    if (input.empty() || output.empty()) {
        return usage();
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sqc: cannot read %s\n", input.c_str());
        return 2;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    HSQUIRRELVM v = sq_open(64);
    sq_setprintfunc(v, printToStderr, printToStderr);
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), input.c_str(), SQTrue))) {
        sq_close(v);
        return 1;
    }
    const std::string temporary = output + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "sqc: cannot write %s\n", output.c_str());
        sq_close(v);
        return 2;
    }
    bool ok = SQ_SUCCEEDED(sq_writeclosure(v, writeToFile, out));
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "sqc: cannot write %s\n", output.c_str());
        sq_close(v);
        return 2;
    }
    sq_close(v);
    return 0;
}
