#pragma once

// The screen-wide busy pointer: one switch, not a counter. Switching it on twice and off once
// leaves it off (the toolkit's own override cursor would stack).
namespace BusyCursor
{

void on();
void off();
bool isOn();

// Shows the normal pointer while a box waits for the user, and puts the busy pointer back
// afterwards if it was on.
class Suspend
{
public:
    Suspend();
    ~Suspend();
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;

private:
    bool m_wasOn;
};

} // namespace BusyCursor
