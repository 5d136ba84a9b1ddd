// Stands in for mobi2html, the renderers (wkhtmltopdf and html2pdf) and pdffinish, by the name
// it is started under.
//   mobi2html BOOK FOLDER: writes FOLDER/<book name>.html, which quotes the
//     book's text, refers to images/pic.gif, and says whether FOLDER was
//     already there; writes that GIF and FOLDER/<book name>.notes.
//   wkhtmltopdf or html2pdf OPTIONS... HTML PDF: writes a "PDF" that lists the options, names
//     the renderer, the pictures of HTML that are missing, and holds the HTML itself; html2pdf
//     given --notes also finishes it, as pdffinish does.
//   pdffinish OPTIONS... IN OUT: writes OUT, which lists the options, says
//     whether the notes they name are there, and holds IN.
// FAKETOOL_FAIL=<name> makes that tool exit 1 having written nothing, after the
// line "tarnwick-reason: <FAKETOOL_REASON>" when that is set;
// FAKETOOL_END=<name> ends that tool at once, by FAKETOOL_END_BY: "memory" as an allocation
// that fails ends a C++ program, else the signal of that number (with no core file);
// FAKETOOL_SLEEP=<ms> makes every tool sleep first; FAKETOOL_HANG=<name> makes that tool
// wait for ten minutes, for whoever means to end it.
// FAKETOOL_PIDS=<file> has each tool add its process id to the file as it starts.
// FAKETOOL_PDF_BYTES=<n> pads the "PDF" to at least n bytes.
// A file size limit on the tests' engine is not the tools': they lift it.

#include "toolreason.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <process.h>
#include <vector>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#define getpid _getpid
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Arguments are UTF-8 here on every platform.
fs::path PathOf(const std::string &argument)
{
    return fs::path(std::u8string(argument.begin(), argument.end()));
}

std::string Read(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A 1x1 GIF89a.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                              0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,
                              0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                              0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

int Mobi2Html(const fs::path &book, const fs::path &folder)
{
    const bool stale = fs::exists(folder);
    const std::string text = Read(book);
    if (text.empty())
        return 1;
    fs::create_directories(folder / "images");
    std::ofstream(folder / "images" / "pic.gif", std::ios::binary)
        .write(reinterpret_cast<const char *>(kGif), sizeof kGif);
    fs::path html = folder / book.stem();
    html += ".html";
    fs::path notes = folder / book.stem();
    notes += ".notes";
    std::ofstream(html, std::ios::binary)
        << "<html><body><p>" << text << "</p><p>stale folder: " << (stale ? "yes" : "no")
        << "</p><img src=\"images/pic.gif\"></body></html>\n";
    std::ofstream(notes, std::ios::binary) << "tarnwick-notes 1\n";
    return 0;
}

// Ends a "PDF" as a whole one ends: one object, the cross-reference table and the trailer
// that lead to it, so that the engine takes it for finished.
void EndPdf(std::ofstream &pdf)
{
    const long long object = pdf.tellp();
    pdf << "\n1 0 obj\n<< >>\nendobj\n";
    const long long table = pdf.tellp();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", object + 1);
    pdf << "xref\n0 2\n0000000000 65535 f \n"
        << entry << "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n"
        << table << "\n%%EOF\n";
}

std::string Options(int argc, char **argv)
{
    std::string options;
    for (int i = 1; i < argc - 2; ++i) {
        if (i > 1)
            options += ' ';
        options += argv[i];
    }
    return options;
}

// What the options say of the notes: "none", "there" or "missing".
std::string NotesOf(int argc, char **argv)
{
    std::string notes = "none";
    for (int i = 1; i + 1 < argc - 2; ++i) {
        if (std::string(argv[i]) == "--notes")
            notes = fs::exists(PathOf(argv[i + 1])) ? "there" : "missing";
    }
    return notes;
}

int PdfFinish(int argc, char **argv)
{
    std::ofstream pdf(PathOf(argv[argc - 1]), std::ios::binary);
    pdf << "%PDF-finished with: " << Options(argc, argv) << "\nnotes: " << NotesOf(argc, argv)
        << "\n"
        << Read(PathOf(argv[argc - 2]));
    EndPdf(pdf);
    return 0;
}

int Render(const std::string &renderer, int argc, char **argv)
{
    const fs::path html = PathOf(argv[argc - 2]);
    const std::string page = Read(html);
    const std::string options = Options(argc, argv);
    std::string missing;
    for (size_t at = page.find("src=\""); at != std::string::npos;
         at = page.find("src=\"", at + 1)) {
        const size_t end = page.find('"', at + 5);
        const std::string value = page.substr(at + 5, end - at - 5);
        if (!fs::exists(html.parent_path() / value))
            missing += value + " ";
    }
    std::ofstream pdf(PathOf(argv[argc - 1]), std::ios::binary);
    if (const std::string notes = NotesOf(argc, argv); renderer == "html2pdf" && notes != "none")
        pdf << "%PDF-finished by the renderer\nnotes: " << notes << "\n";
    pdf << "%PDF-fake\noptions: " << options << "\nrenderer: " << renderer
        << "\nmissing: " << missing << "\n"
        << page;
    if (const char *bytes = std::getenv("FAKETOOL_PDF_BYTES"))
        pdf << std::string(size_t(std::max(0LL, std::atoll(bytes) - (long long)(pdf.tellp()))),
                           '.');
    EndPdf(pdf);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The paths whole, whatever their script: from the wide command line, as UTF-8.
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size_t(std::max(bytes, 1)) - 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), bytes, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    std::vector<char *> utf8;
    for (std::string &argument : arguments)
        utf8.push_back(argument.data());
    utf8.push_back(nullptr);
    argv = utf8.data();
#endif
    const std::string name = PathOf(argv[0]).stem().string();
#ifndef _WIN32
    rlimit size{};
    if (getrlimit(RLIMIT_FSIZE, &size) == 0) {
        size.rlim_cur = size.rlim_max;
        setrlimit(RLIMIT_FSIZE, &size);
    }
#endif
    if (const char *pids = std::getenv("FAKETOOL_PIDS"))
        std::ofstream(pids, std::ios::app) << getpid() << "\n" << std::flush;
    if (const char *hang = std::getenv("FAKETOOL_HANG"); hang && name == hang)
        std::this_thread::sleep_for(std::chrono::minutes(10));
    if (const char *sleep = std::getenv("FAKETOOL_SLEEP"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(sleep)));
    if (const char *end = std::getenv("FAKETOOL_END"); end && name == end) {
        const std::string by = std::getenv("FAKETOOL_END_BY") ? std::getenv("FAKETOOL_END_BY") : "";
        if (by == "memory")
            throw std::bad_alloc(); // and nobody catches it
#ifndef _WIN32
        rlimit core{};
        setrlimit(RLIMIT_CORE, &core);
#endif
        std::raise(std::atoi(by.c_str()));
        return 70;
    }
    if (const char *fail = std::getenv("FAKETOOL_FAIL"); fail && name == fail) {
        if (const char *reason = std::getenv("FAKETOOL_REASON"))
            toolreason::Say(reason);
        return 1;
    }
    if (name == "mobi2html" && argc == 3)
        return Mobi2Html(PathOf(argv[1]), PathOf(argv[2]));
    if ((name == "wkhtmltopdf" || name == "html2pdf") && argc >= 3)
        return Render(name, argc, argv);
    if (name == "pdffinish" && argc >= 3)
        return PdfFinish(argc, argv);
    return 64;
}
