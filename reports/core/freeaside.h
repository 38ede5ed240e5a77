#pragma once
// Frees what a report no longer needs (large row sets, look-up tables) in a
// thread of the global pool while the report goes on; the pool ends its
// tasks before the program ends.
#include <QThreadPool>

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

template <typename... T>
void freeAside(T &&...held)
{
    auto left = std::make_shared<std::tuple<std::decay_t<T>...>>(std::move(held)...);
    QThreadPool::globalInstance()->start([left = std::move(left)]() mutable { left.reset(); });
}
