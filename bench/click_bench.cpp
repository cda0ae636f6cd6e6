// The click path on the offscreen platform: one click of each button after its explanation box
// has been shown, from the click to the last text written (auto-size labels re-sized
// included), next to writing the same texts into the same controls with no reading and no
// library call.
#include "CommandButton.h"
#include "Form1.h"
#include "Label.h"

#include <QApplication>
#include <QLineEdit>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>

namespace {

// Two Longs that, taken in turn, change every text that a command writes.
const std::array<QString, 2> longs{QStringLiteral("564512345"), QStringLiteral("-1985229329")};

enum class Button { command1, command2, command3 };

CommandButton& buttonOf(Form1& window, Button button) {
    switch (button) {
    case Button::command1:
        return window.command1();
    case Button::command2:
        return window.command2();
    case Button::command3:
        break;
    }
    return window.command3();
}

// Everything a command writes.
struct Written {
    std::array<QString, 8> cells;
    QString text2;
    QString label7;
    QString result;
};

Written writtenTo(const Form1& window) {
    Written written;
    for (int cell = 0; cell < 8; ++cell) {
        written.cells.at(static_cast<std::size_t>(cell)) = window.label1(cell).caption();
    }
    written.text2 = window.text2().text();
    written.label7 = window.label7().caption();
    written.result = window.lblResult().caption();
    return written;
}

// What the command writes, in the order it writes it, and nothing else.
void write(Form1& window, Button button, const Written& written) {
    if (button == Button::command3) {
        window.lblResult().setCaption(written.result);
        return;
    }
    for (int row = 0; row < 4; ++row) {
        window.label1(row).setCaption(written.cells.at(static_cast<std::size_t>(row)));
        window.label1(4 + row).setCaption(written.cells.at(static_cast<std::size_t>(4 + row)));
    }
    window.text2().setText(written.text2);
    window.label7().setCaption(written.label7);
}

// A shown window whose explanation boxes count as shown, with every outside function bound.
void prepare(Form1& window) {
    window.show();
    window.command1().setTag(QStringLiteral("shown"));
    window.command2().setTag(QStringLiteral("shown"));
    for (const Button button : {Button::command1, Button::command2, Button::command3}) {
        buttonOf(window, button).click();
    }
    QCoreApplication::processEvents();
}

// Each turn starts from a painted window with the other Long in Text1; only `step` is timed.
template <typename Step> void turns(benchmark::State& state, Form1& window, Step step) {
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t which = turn++ % longs.size();
        window.text1().setText(longs.at(which));
        QCoreApplication::processEvents();
        const auto begin = std::chrono::steady_clock::now();
        step(which);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}

void click(benchmark::State& state, Button button) {
    Form1 window;
    prepare(window);
    CommandButton& pressed = buttonOf(window, button);
    turns(state, window, [&](std::size_t) { pressed.click(); });
}

void writeTexts(benchmark::State& state, Button button) {
    Form1 window;
    prepare(window);
    std::array<Written, 2> written;
    for (std::size_t which = 0; which < longs.size(); ++which) {
        window.text1().setText(longs.at(which));
        buttonOf(window, button).click();
        written.at(which) = writtenTo(window);
    }
    turns(state, window, [&](std::size_t which) { write(window, button, written.at(which)); });
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const struct {
        const char* name;
        Button button;
    } buttons[] = {
        {"Command1", Button::command1},
        {"Command2", Button::command2},
        {"Command3", Button::command3},
    };
    for (const auto& button : buttons) {
        benchmark::RegisterBenchmark((std::string("click/") + button.name).c_str(), click,
                                     button.button)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("write_texts/") + button.name).c_str(),
                                     writeTexts, button.button)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
