#pragma once
// The reuse of cells that table and collection views share: registrations by identifier (a
// class's maker or a layout file whose last top-level object is a cell) and a pool per
// identifier of the cells gone out of sight. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UILayoutFile.h"

namespace velmo::platform {

template <typename Cell>
class UIReusableCells {
public:
    using Make = std::function<std::shared_ptr<Cell>()>;

    // A new registration replaces the identifier's pooled cells too.
    void registerClass(const std::string& identifier, Make make) {
        registrations[identifier] = std::move(make);
        pool.erase(identifier);
    }
    // A layout file that cannot be made into a cell is read (and logged) once: later cells of
    // the identifier are none.
    void registerNib(const std::string& identifier, const std::string& layoutPath) {
        auto unusable = std::make_shared<bool>(false);
        registerClass(identifier, [layoutPath, unusable]() -> std::shared_ptr<Cell> {
            if (*unusable)
                return nullptr;
            std::shared_ptr<Cell> cell = UINib::viewFromLayout<Cell>(layoutPath);
            *unusable = !cell;
            return cell;
        });
    }
    bool isRegistered(const std::string& identifier) const { return registrations.count(identifier) > 0; }
    // A pooled cell (prepared for reuse), else a new one from the registration, else null.
    std::shared_ptr<Cell> dequeue(const std::string& identifier) {
        auto pooled = pool.find(identifier);
        if (pooled != pool.end() && !pooled->second.empty()) {
            std::shared_ptr<Cell> cell = std::move(pooled->second.back());
            pooled->second.pop_back();
            cell->setSelected(false);
            cell->prepareForReuse();
            return cell;
        }
        auto found = registrations.find(identifier);
        if (found == registrations.end() || !found->second)
            return nullptr;
        std::shared_ptr<Cell> cell = found->second();
        if (cell) {
            ++made;
            cell->setReuseIdentifier(identifier);
        }
        return cell;
    }
    // A cell gone out of sight; one without an identifier is dropped.
    void recycle(std::shared_ptr<Cell> cell) {
        if (!cell)
            return;
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty())
            pool[cell->reuseIdentifier()].push_back(std::move(cell));
    }
    void countMade() { ++made; }
    // How many cells were made (the pool keeps this near the count in sight).
    size_t cellsMade() const { return made; }

private:
    std::map<std::string, Make, std::less<>> registrations;
    std::map<std::string, std::vector<std::shared_ptr<Cell>>, std::less<>> pool;
    size_t made = 0;
};

}  // namespace velmo::platform
