// The records a file holds, handed on one at a time as they are read, so
// that whoever looks them over keeps only what it needs of them. A record
// in the written form (written_form.h) comes as its line, unbuilt: looking
// a million of them up costs a scan, not a million records.
#pragma once

#include <concepts>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/occasion_record.h"
#include "store/record_reader.h"

namespace tamborix {

// A record in the written form as it lies in the file: its line, exactly
// the bytes encode_record_line gives for it, and its fields in the line.
struct WrittenRecord {
    std::string_view line, name, date, occasion;
};

class PresentRecords {
  public:
    using WrittenLine = std::function<void(const WrittenRecord& record)>;
    using ReadRecord = std::function<void(const OccasionRecord& record)>;

    virtual ~PresentRecords() = default;
    // Hands on every record once, in the file's order: one in the written
    // form to `written` as it lies in the file, valid during the call; any
    // other to `read`, its fields in a record reused for the next. Reading them a second time gives
    // none. A file that cannot be read whole raises its failure.
    virtual void each(const WrittenLine& written, const ReadRecord& read) = 0;
    // Every record, read into fields.
    std::vector<OccasionRecord> all();
};

// The fields of a record in the written form.
void fields_of_written_record(const WrittenRecord& written, OccasionRecord& record);

// The records a reader reads from where it stands to the end of data.
class ReadRecords final : public PresentRecords {
  public:
    explicit ReadRecords(RecordReader& reader) : m_reader(reader) {}
    void each(const WrittenLine& written, const ReadRecord& read) override;

  private:
    RecordReader& m_reader;
};

// The records of a list.
class ListedRecords final : public PresentRecords {
  public:
    explicit ListedRecords(const std::vector<OccasionRecord>& records) : m_records(records) {}
    void each(const WrittenLine& written, const ReadRecord& read) override;

  private:
    const std::vector<OccasionRecord>& m_records;
    bool m_read = false;
};

// What an addition adds, chosen by looking over the records the file holds
// as they stream past, or, for a choice made of them all at once, from the
// list of them.
class RecordChoice {
  public:
    using Choose = std::function<std::vector<OccasionRecord>(PresentRecords& present)>;

    template <typename F>
    requires std::is_invocable_r_v<std::vector<OccasionRecord>, F&, PresentRecords&> &&
        (!std::same_as<std::remove_cvref_t<F>, RecordChoice>)RecordChoice(F choose)
        : m_choose(std::move(choose)) {}

    template <typename F>
    requires std::is_invocable_r_v<std::vector<OccasionRecord>, F&,
                                   const std::vector<OccasionRecord>&>
    RecordChoice(F choose)
        : m_choose([choose = std::move(choose)](PresentRecords& present) mutable {
              return choose(present.all());
          }) {}

    std::vector<OccasionRecord> operator()(PresentRecords& present) const {
        return m_choose(present);
    }
    std::vector<OccasionRecord> operator()(const std::vector<OccasionRecord>& present) const {
        ListedRecords listed(present);
        return m_choose(listed);
    }

  private:
    Choose m_choose;
};

}  // namespace tamborix
