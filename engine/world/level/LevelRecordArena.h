#pragma once
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

#include "engine/world/level/ComponentRecords.h"

// One growing block of memory for what one level read makes: the component records, their text and the
// actor records' lists. A level makes tens of thousands of records, strings and lists; a heap block for
// each, and freeing them one by one, cost about as much as parsing the file. Component records are handed
// out as shared pointers that share ownership of the whole arena, and actor records made with it hold it
// too: it is freed, after every component record's destructor has run, when the last of them lets go. So a
// record made here must not hold a record of the same arena: the arena would keep itself alive.
class LevelRecordArena : public std::enable_shared_from_this<LevelRecordArena>
{
public:
    // The first block holds about `expectedBytes`; later blocks are added as needed.
    static std::shared_ptr<LevelRecordArena> Create(std::size_t expectedBytes);

    LevelRecordArena(const LevelRecordArena&) = delete;
    LevelRecordArena& operator=(const LevelRecordArena&) = delete;
    ~LevelRecordArena();

    // For the lists of actor records made with the arena, and for text and lists that will be moved into its
    // component records (they then need no copy).
    ComponentRecord::allocator_type Allocator() { return ComponentRecord::allocator_type(&memory); }

    // A record built in the arena: its constructor gets the arguments, then the arena's allocator.
    template <typename Record, typename... Args>
    std::shared_ptr<Record> Make(Args&&... args)
    {
        records.push_back(nullptr);  // room in the list first, so a record is never left out of it
        void* place = memory.allocate(sizeof(Record), alignof(Record));
        Record* record = new (place) Record(std::forward<Args>(args)..., Allocator());
        records.back() = record;
        return std::shared_ptr<Record>(shared_from_this(), record);
    }

private:
    explicit LevelRecordArena(std::size_t expectedBytes);

    std::pmr::monotonic_buffer_resource memory;
    std::vector<ComponentRecord*> records;  // in the order made, destroyed in the reverse order
};
