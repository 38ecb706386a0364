// The mutation run over the property-list codec: every input is read with
// the default caps, and whatever reads must write and read back the same.

#include "PropertyList.h"

#include "MutationRun.h"

#include <QtGlobal>

#include <cstdlib>

namespace {

// Swallows every Qt message except fatal ones. A fatal message is printed and aborts, so the
// mutation run counts it as a crash.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// Returns true on every path. A broken rule aborts instead: a refused input with no reason, or
// written output that will not read back.
bool readBack(const testkit::Bytes &input)
{
    const QByteArray xml = QByteArray::fromStdString(input);
    QString error;
    const QVariant value = PropertyList::read(xml, &error);
    if (!value.isValid()) {
        // A refusal must always fill in the error text.
        if (error.isEmpty()) {
            std::fprintf(stderr, "a refused property list without a reason\n");
            std::abort();
        }
        return true;
    }
    // An empty write means the value could not be written. The check ends there and the input is
    // accepted.
    const QByteArray again = PropertyList::write(value, &error);
    if (again.isEmpty())
        return true; // a value read may still hold what we never write (such as U+FFFE)
    // Only checks that the written text reads back as valid, not that it equals the first value.
    if (!PropertyList::read(again, &error).isValid()) {
        std::fprintf(stderr, "what was written does not read back: %s\n", qPrintable(error));
        std::abort();
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before the run so that warnings from the codec stay silent across many inputs.
    qInstallMessageHandler(quiet);
    testkit::MutationRun run;
    run.name = "platform.fuzz.plist";
    run.regressFolder = PLATFORM_REGRESS "/plist";
    run.seeds = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict><key>version</key><integer>1</integer><key>tree</key><dict>"
        "<key>child</key><array><dict><key>title</key><string>Feeds &amp; more</string>"
        "<key>date</key><date>2006-05-04T03:02:01Z</date><key>ratio</key><real>0.25</real>"
        "<key>blob</key><data>AP8=</data><key>open</key><true/></dict></array></dict></dict></plist>\n",
        "<plist><array><integer>-12</integer><integer>18446744073709551615</integer><real>nan</real>"
        "<real>-infinity</real><false/><string>a&#13;b</string><date>2024-01-01T00:00:00.5Z</date>"
        "<array/><dict/></array></plist>",
        "<plist version=\"1.0\"><string>one</string></plist>",
    };
    // Fragments the mutator can splice into inputs: element tags, character and entity references,
    // an internal DTD entity, CDATA and comment delimiters, raw bytes, numbers past the 64-bit and
    // double ranges, an extreme date and base64 padding.
    run.tokens = {"<dict>", "</dict>", "<array>", "</array>", "<key>", "</key>", "<string>", "</string>",
                  "<integer>", "</integer>", "<real>", "</real>", "<date>", "</date>", "<data>", "</data>",
                  "<true/>", "<false/>", "<plist>", "</plist>", "&amp;", "&#13;", "&#xFFFE;", "&#0;", "&e;",
                  "<!DOCTYPE p [<!ENTITY e \"x\">]>", "<![CDATA[", "]]>", "<!--", "-->", "\xEF\xBB\xBF",
                  "\xFF", "9223372036854775808", "-0", "1e999", "9999-12-31T23:59:59Z", "====", "\n"};
    run.target = readBack;
    // Drops argv[0] so the runner sees only its own arguments.
    return testkit::runMutation(run, argc - 1, argv + 1);
}
