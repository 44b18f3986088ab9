// A stack whose first N elements live in place and the rest on the heap, for
// the explicit stacks of walks over nested values: shallow values, such as
// those the libraries build themselves, need no allocation at all, which
// matters on a thread that must not throw while memory is exhausted.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

template <class T, size_t N>
class SmallStack {
public:
    SmallStack() = default;
    ~SmallStack() {
        while (!empty()) pop_back();
    }
    SmallStack(const SmallStack&) = delete;
    SmallStack& operator=(const SmallStack&) = delete;

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    T& back() { return size_ <= N ? *Near(size_ - 1) : far_.back(); }

    // Beyond N elements this may throw std::bad_alloc (from the vector).
    void push_back(T value) {
        if (size_ < N) {
            new (Near(size_)) T(std::move(value));
        } else {
            far_.push_back(std::move(value));
        }
        ++size_;
    }
    void pop_back() {
        if (size_ > N) {
            far_.pop_back();
        } else {
            Near(size_ - 1)->~T();
        }
        --size_;
    }

private:
    T* Near(size_t index) { return std::launder(reinterpret_cast<T*>(near_ + index * sizeof(T))); }

    alignas(T) unsigned char near_[N * sizeof(T)];
    size_t size_ = 0;
    std::vector<T> far_;
};
