/*
 * Keeps the queued tones as a chain whose start units are fixed when they are appended, plus a
 * list of held tones that have no start. The queries only compare the chain with the unit passed
 * in and change nothing. Silencing moves the tones not yet taken from the chain to the held list;
 * the next append or start_held on a generator that is not running gives them new starts, oldest
 * first.
 */
#include "sound/tone_schedule.h"

#include <algorithm>

namespace tamborix {

void ToneSchedule::settle(std::int64_t now) {
    while (!m_chain.empty() && m_chain.front().end() <= now) m_chain.pop_front();
}

bool ToneSchedule::running(std::int64_t now) const {
    return !m_chain.empty() && m_chain.back().end() > now;
}

std::size_t ToneSchedule::waiting(std::int64_t now) const {
    const auto untaken = std::count_if(m_chain.begin(), m_chain.end(),
                                       [now](const ScheduledTone& t) { return t.start > now; });
    return static_cast<std::size_t>(untaken) + m_held.size();
}

std::optional<std::int64_t> ToneSchedule::next_take(std::int64_t now) const {
    for (const auto& t : m_chain)
        if (t.start > now) return t.start;
    return std::nullopt;
}

std::optional<std::int64_t> ToneSchedule::end(std::int64_t now) const {
    if (!running(now)) return std::nullopt;
    return m_chain.back().end();
}

std::optional<std::int64_t> ToneSchedule::foreground_return(std::int64_t now,
                                                            std::int64_t margin) const {
    if (!running(now)) return std::nullopt;
    const ScheduledTone& last = m_chain.back();
    // Returning is allowed in the last `margin` units of the sounding part,
    // and from the last `margin` units of the silent part on; a silent part
    // that has not begun does not hold the caller.
    const std::int64_t sounding_window = std::max(last.start, last.sound_end() - margin);
    const std::int64_t silent_window = std::max(last.sound_end(), last.end() - margin);
    // A last tone that starts at 100, sounds for 70 and is silent for 10 gives, with margin 5, the
    // windows 165 and 175: at 120 the answer is 165, at 167 none, at 170 it is 175.
    if (now < sounding_window) return sounding_window;
    if (now < last.sound_end()) return std::nullopt;
    if (now < silent_window) return silent_window;
    return std::nullopt;
}

std::vector<ScheduledTone> ToneSchedule::schedule_held(std::int64_t start) {
    std::vector<ScheduledTone> started;
    while (!m_held.empty()) {
        started.push_back({m_held.front(), start});
        m_chain.push_back(started.back());
        start = started.back().end();
        m_held.pop_front();
    }
    return started;
}

std::vector<ScheduledTone> ToneSchedule::append(const QueuedTone& tone, std::int64_t now,
                                                std::int64_t start) {
    std::vector<ScheduledTone> started;
    if (running(now)) {
        started.push_back({tone, m_chain.back().end()});
    } else {
        // Not running means that every tone in the chain has ended, so no waiting tone is lost.
        m_chain.clear();
        started = schedule_held(start);
        started.push_back({tone, started.empty() ? start : started.back().end()});
    }
    // schedule_held has already put the held tones into the chain, so only the new one is added.
    m_chain.push_back(started.back());
    return started;
}

std::vector<ScheduledTone> ToneSchedule::start_held(std::int64_t now, std::int64_t start) {
    if (running(now)) return {};
    m_chain.clear();
    return schedule_held(start);
}

void ToneSchedule::silence(std::int64_t now) {
    std::deque<QueuedTone> untaken;
    for (const auto& t : m_chain)
        if (t.start > now) untaken.push_back(t.tone);
    // When the chain is already empty, a second silencing leaves the held tones as they were.
    untaken.insert(untaken.end(), m_held.begin(), m_held.end());
    m_held = std::move(untaken);
    m_chain.clear();
}

void ToneSchedule::clear() {
    m_chain.clear();
    m_held.clear();
}

}  // namespace tamborix
