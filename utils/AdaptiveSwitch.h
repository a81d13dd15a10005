// AdaptiveSwitch: turns off work that rarely pays for itself, such as a
// cache lookup that seldom hits or a cut that seldom removes anything.
//
// On, the work runs at every occasion and each run is recorded as paying or
// not. After a window of runs (the first window given, `window`) of which
// fewer than one in `ratio` paid, the switch turns off at the next run that
// did not pay. Off, it lets `pause` windows of occasions pass without the
// work, then turns on again with a window twice as long: in a depth-first
// search the work often starts to pay only after the first subtrees are
// done, so one early window must not switch it off for good. Work that
// never pays then runs at about one occasion in `pause` + 1.
//
// Work whose pay varies records each run in a unit of work instead: what it
// cost and what it saved. The switch then turns off after a window of runs
// that together saved less than they cost (the ratio plays no part).
#ifndef Quodrel_AdaptiveSwitch_h
#define Quodrel_AdaptiveSwitch_h

#include <cstdint>

namespace Quodrel {

class AdaptiveSwitch {
public:
    AdaptiveSwitch(uint64_t window, uint64_t ratio, uint64_t pause) : window_(window), ratio_(ratio), pause_(pause) {}
    // For the weighted form of `record` only.
    AdaptiveSwitch(uint64_t window, uint64_t pause) : window_(window), ratio_(0), pause_(pause) {}

    bool on() const { return on_; }

    // An occasion for the work: whether to run it now. Off, the occasion
    // counts towards the pause, and the one that ends it turns the switch on.
    bool wanted() {
        if (on_) return true;
        if (++skips_ < pause_ * window_) return false;
        on_ = true;
        window_ *= 2;
        runs_ = paid_ = gain_ = cost_ = 0;
        return true;
    }

    // The work ran; `paid`: it paid for itself. True when this turned the
    // switch off.
    bool record(bool paid) {
        runs_++;
        if (paid) {
            paid_++;
            return false;
        }
        if (runs_ < window_ || paid_ * ratio_ >= runs_) return false;
        on_ = false;
        skips_ = 0;
        return true;
    }

    // The weighted form: the run cost `cost` and saved `gain`. True when
    // this turned the switch off.
    bool record(uint64_t gain, uint64_t cost) {
        runs_++;
        gain_ += gain;
        cost_ += cost;
        if (gain >= cost || runs_ < window_ || gain_ >= cost_) return false;
        on_ = false;
        skips_ = 0;
        return true;
    }

private:
    bool on_ = true;
    uint64_t window_, ratio_, pause_;
    uint64_t runs_ = 0, paid_ = 0, skips_ = 0;
    uint64_t gain_ = 0, cost_ = 0;
};

}  // namespace Quodrel

#endif
