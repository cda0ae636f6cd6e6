#pragma once

// While the toolkit starts, turns its fatal refusal to start without a display (an abort, with
// advice to reinstall) into one line on standard error and exit status 1:
//   quarnel_test: cannot open a display: could not connect to display
// The toolkit's own messages of that moment are its reason; once the display is open, any it
// gave are passed on as usual.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The toolkit has started: its messages go their usual way again.
    void opened() const;
};
