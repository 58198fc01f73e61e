#pragma once

#include <string>
#include <utility>

// What went wrong, as a text for the user. A default-made Failure means
// success, so every operation can hand one back beside its result.
class Failure {
public:
    Failure() = default;

    // A failure with `text` as its whole message.
    static Failure because(std::string text) {
        Failure failure;
        failure.failed_ = true;
        failure.text_ = std::move(text);
        return failure;
    }

    explicit operator bool() const noexcept { return failed_; }
    const std::string& text() const noexcept { return text_; }

private:
    bool failed_ = false;
    std::string text_;
};

// A result together with the failure that explains why it is missing.
// `value` is meaningful only while `failure` is empty.
template <typename T>
struct Outcome {
    T value{};
    Failure failure;
};

template <typename T>
Outcome<T> succeed(T value) {
    return {std::move(value), {}};
}

template <typename T>
Outcome<T> fail(Failure failure) {
    return {T{}, std::move(failure)};
}
