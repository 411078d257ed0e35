// Typing speed of auto-complete on a real X server: an entry's 40-character
// field played by the command player through the XTest back end into
// another application (a separate process with a focused text area), with
// openbox managing the windows as on a desktop. Reports, over several runs,
// characters per second until the last key was sent and until the other
// application held the whole text; for characters on the keyboard layout,
// for a value that needs lent key codes (letters the US layout lacks) and
// for a long mixed entry. Each value is typed on "us" and on "us,ru" with
// the Russian group locked (no Latin letters in the active group), and the
// ratio of the two times is printed.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_typing [runs]

#include "autofill/CommandPlayer.h"
#include "data/Entry.h"
#include "keystrokes/XTestKeySynth.h"
#include "xtst_support.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Sample {
    double sentMs = 0;
    double receivedMs = 0;
};

struct Case {
    const char* label;
    QString value;
};

struct Layout {
    const char* label;
    QString layouts;
    int group;
};

// One run: plays "<Password>" for an entry holding the value, and waits
// until the recorder shows it. Negative times when the text did not arrive.
Sample PlayOnce(xtst::Recorder& recorder, const QString& value) {
    recorder.Clear();
    if (!recorder.Focus())
        return {-1, -1};
    Entry entry;
    entry.FieldName = QStringLiteral("Password");
    entry.FieldValue = value;
    entry.FieldMask = QStringLiteral("True");
    XTestKeySynth keys;
    CommandPlayer player(keys, {[] {}, [] {}, [] { QCoreApplication::processEvents(); }});
    player.SetEntry(entry);

    QElapsedTimer timer;
    timer.start();
    QString why;
    if (!keys.Begin(&why))
        return {-1, -1};
    player.Play(QStringLiteral("<Password>"));
    keys.End();
    Sample sample;
    sample.sentMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (recorder.WaitForText(value, 3000) != value)
        return {-1, -1};
    sample.receivedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return sample;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints one line and returns the median time until the text was received.
double Report(const Case& which, const Layout& layout, const std::vector<Sample>& samples) {
    std::vector<double> sent, received;
    for (const Sample& sample : samples) {
        sent.push_back(sample.sentMs);
        received.push_back(sample.receivedMs);
    }
    const double characters = static_cast<double>(which.value.toUcs4().size());
    std::printf("%-34s %-10s %3d chars  sent %7.1f ms (%5.0f chars/s)  received %7.1f ms (%5.0f chars/s)\n",
                which.label, layout.label, static_cast<int>(characters), Median(sent), characters * 1000 / Median(sent),
                Median(received), characters * 1000 / Median(received));
    return Median(received);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("bench_typing needs an X display: run it under xvfb-run\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    QString why;
    xtst::WindowManager windowManager;
    xtst::Recorder recorder;
    if (!windowManager.Start(&why) || !xtst::SetLayout(QStringLiteral("us"), 0) || !recorder.Start(&why)) {
        std::fprintf(stderr, "cannot set up the desktop: %s\n", qPrintable(why));
        return 1;
    }

    // Shaped like real values: a long generated password, a pass phrase in
    // another language, and a whole entry of the kind a form takes.
    const Case cases[] = {
        {"on the layout (40 characters)", QStringLiteral("x7#Qm2!vR9@pLw4$Tz8&Kd3*Hb6^Nf1%Gs5+Jc0e")},
        {"needs lent key codes (40 chars)", QStringLiteral("Grüße aus Ærøskøbing, señor Ødegård ½ €!")},
        {"long mixed entry",
         QStringLiteral("jane.doe@example.com\tx7#Qm2!vR9@pLw4$Tz8&Kd3*Hb6^Nf1%Gs5+Jc0e\t£ é ´ ü ß Ω ✓ € "
                        "Straße 12, Zürich; café ~ {[]} | \\ `quoted` \"text\" <ok>")},
    };
    const Layout layouts[] = {{"us", QStringLiteral("us"), 0}, {"us,ru (2)", QStringLiteral("us,ru"), 1}};
    std::printf("median of %d runs, %d ms between keys\n", runs, XTestKeySynth::kDefaultKeyDelayMs);
    for (const Case& which : cases) {
        double times[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const Layout& layout = layouts[i];
            if (!xtst::SetLayout(layout.layouts, layout.group)) {
                std::fprintf(stderr, "cannot set the layout %s\n", layout.label);
                return 1;
            }
            std::vector<Sample> samples;
            for (int run = 0; run < runs; ++run) {
                const Sample sample = PlayOnce(recorder, which.value);
                if (sample.receivedMs < 0) {
                    std::fprintf(stderr, "%s on %s: the other application did not receive the text\n", which.label,
                                 layout.label);
                    return 1;
                }
                samples.push_back(sample);
            }
            times[i] = Report(which, layout, samples);
        }
        std::printf("%-34s us,ru (2) takes %.2f times as long as us\n", which.label, times[1] / times[0]);
    }
    return 0;
}
