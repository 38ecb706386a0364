// Mutation run over Corefold's readers of outside bytes: the encoding
// detector fed in random pieces, autoEncode, the line-break buffer functions
// with exactly the capacity they ask for, and CSV reading.
#include "KAutodetect.h"
#include "KCSVTool.h"
#include "KData.h"
#include "KLineBreak.h"

#include "MutationRun.h"

#include <QCoreApplication>

#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool run(const testkit::Bytes& input)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    // The first byte steers piece sizes and flags, so they vary with the input.
    const unsigned steer = n ? bytes[0] : 0;

    KAutodetectState state;
    int score = 0;
    for (std::size_t at = 0, piece = 1 + steer % 7; at < n; at += piece, piece = 1 + (piece * 5 + 3) % 13)
        autodetect(bytes + at, std::min(piece, n - at), &state, &score);
    autodetect(bytes, n, nullptr, nullptr);

    const QByteArray data = QByteArray::fromRawData(input.data(), static_cast<qsizetype>(n));
    int encoding = 0;
    KData::autoEncode(data, &encoding);

    const unsigned flags = (steer | (steer << 1)) & 0x1B3;
    // Exact capacities in buffers of their own, so any write past them is
    // caught.
    std::vector<unsigned char> out(2 * n);
    int pending = 0;
    lbconv(flags, bytes, n, out.data(), out.size(), &pending);
    const std::size_t even = n & ~std::size_t(1);
    std::vector<unsigned char> out2(2 * even);
    lbconv2(flags, bytes, even, out2.data(), out2.size(), &pending);
    lbdetect(flags, bytes, n);
    lbdetect2(flags, bytes, n);
    lbsearch(bytes, n);

    KCSVTool tool;
    tool.readCSVData(data, QStringLiteral(","));
    KData::convertReturnCode(data, steer % 4);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    testkit::MutationRun mutation;
    mutation.name = "corefold.fuzz.text";
    mutation.regressFolder = COREFOLD_FUZZ_REGRESS "/text";
    mutation.seeds = {
        "name,url\r\nMivora,http://example.org/\r\n",
        "\x1b$B$3$s$K$A$O\x1b(B\n",
        "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\r",
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\n",
        "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\r\n",
        std::string("\xff\xfe" "a\0\r\0\n\0", 8),
        "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xed\xa0\x80",
    };
    mutation.target = run;
    mutation.tokens = {"\r", "\n", "\r\n", ",", "\x1b$B", "\x1b(B", "\x1b(I", "\x8e", "\x8f\xa1", "\xef\xbc",
                       "\xf0\x9f", "\xfe\xff", "\xc2\xa0"};
    return testkit::runMutation(mutation, argc - 1, argv + 1);
}
