/*
 * Fills the table of last positions from packets and carries it to and from its file in pieces,
 * each begun when the one before has ended. Reading goes from Load through ReadNext and ReadPart,
 * round again until EndReading; writing goes from BeginWrite through WriteNext and Written in the
 * same way. The table is touched in the loop's own steps, while the work handed aside sees just
 * the text and the file. A set reader_ or writing_ marks what is under way.
 */
#include "velmod/positions/position_keeper.h"

#include "aprs/position.h"

namespace velmod_runtime {
namespace {

// A part of the file read at a time (about a thousand lines), and the
// stations a slice of its text holds (some 260 KB): each well within a
// millisecond or two of the loop's time on a small computer.
constexpr std::size_t kReadPart = 64 * 1024;
constexpr std::size_t kSliceStations = 4096;

}  // namespace

// What the thread aside holds of a reading or a writing: only these.
struct PositionKeeper::Reading {
  std::unique_ptr<env::PartReader> file;
};
struct PositionKeeper::Writing {
  std::unique_ptr<env::ReplacementWriter> file;  // opened by the first slice
  base::Status status;
};

PositionKeeper::PositionKeeper(env::Env& env, std::string path, std::size_t capacity,
                               std::function<void(const std::string&)> say, std::function<void(Step)> queue)
    : env_(env), path_(std::move(path)), table_(capacity), say_(std::move(say)), queue_(std::move(queue)) {}

// Asks after life_ twice, since the keeper can go while the work runs or while the step waits in
// the queue. The queue is captured as a copy, so nothing reaches through the keeper before the
// second check.
void PositionKeeper::Aside(env::Env::Callback work, Step done) {
  env_.Aside(std::move(work), [life = std::weak_ptr<int>(life_), queue = queue_, done = std::move(done)] {
    if (life.expired()) return;
    queue([life, done] {
      if (!life.expired()) done();
    });
  });
}

void PositionKeeper::Load() {
  kept_at_ = env_.Now();
  auto file = env_.files().OpenParts(path_);
  if (!file) return say_(path_ + ": the positions heard before cannot be read: " + file.error().message());
  if (!*file) return;  // none kept yet
  // Shared with the work aside, which keeps the file open should the keeper go meanwhile.
  reader_ = std::make_shared<Reading>(Reading{std::move(*file)});
  lines_ = std::make_unique<velmod::PositionsFileReader>(table_, env_.WallNow());
  ReadNext();
}

void PositionKeeper::ReadNext() {
  auto part = std::make_shared<base::Result<std::string>>(std::string());
  Aside([reader = reader_, part] { *part = reader->file->Next(kReadPart); },
        [this, part] { ReadPart(std::move(*part)); });
}

void PositionKeeper::ReadPart(base::Result<std::string> part) {
  if (!part) return EndReading(part.error().message());
  // An empty part is the end of the file, not an error.
  if (part->empty()) return EndReading("");
  lines_->Feed(*part);
  ReadNext();
}

void PositionKeeper::EndReading(const std::string& trouble) {
  // End comes first: it can still drop a cut last line, which named() and dropped() must include
  // below.
  lines_->End();
  table_.EndRestore();
  reader_.reset();
  for (const auto& line : lines_->named()) say_(path_ + ": " + line + ": dropped");
  const std::size_t dropped = lines_->dropped();
  if (!trouble.empty()) {
    say_(path_ + ": the positions heard before cannot be read past line " + std::to_string(lines_->lines()) + ": " +
         trouble);
  }
  say_(path_ + ": " + std::to_string(table_.size()) + " stations' last positions" +
       (dropped > 0 ? ", " + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " that are none dropped"
                    : ""));
  lines_.reset();
}

void PositionKeeper::Heard(const aprs::Packet& packet, const velmod::LinkId& link) {
  // A third party's position is its inner sender's: unwrapped once, here.
  const auto inner = packet.info.starts_with('}') ? aprs::PacketOfThirdParty(packet.info) : std::nullopt;
  const aprs::Packet& report = inner ? *inner : packet;
  const auto position = aprs::PositionOf(report);
  if (!position) {
    if (aprs::ClaimsPosition(report)) ++undecodable_;
    return;
  }
  // A position whose source is no call sign counts neither as read nor as broken.
  const auto station = aprs::CallSign::Parse(report.source);
  if (!station) return;
  ++frames_;
  table_.Heard({*station, *position, env_.WallNow(), link});
  changed_ = true;
}

// Waits for the reading to end, or the new file would replace the old one with only the stations
// read so far.
void PositionKeeper::KeepIfDue() {
  if (reading() || writing() || !changed_ || env_.Now() - kept_at_ < PositionKeepInterval) return;
  BeginWrite();
}

bool PositionKeeper::KeptForStop() {
  if (reading() || writing()) return false;
  // At most one write is begun for the stop: a failed one sets changed_ again, and without the
  // flag each further call would begin another.
  if (!changed_ || stop_write_begun_) return true;
  stop_write_begun_ = true;
  BeginWrite();
  return !writing();
}

void PositionKeeper::BeginWrite() {
  // Set as the write begins, so a failed one also waits a whole interval before KeepIfDue tries
  // again.
  kept_at_ = env_.Now();
  changed_ = false;  // what is heard from now on is for the next write
  writing_ = std::make_shared<Writing>();
  table_.BeginWalk();
  WriteNext();
}

void PositionKeeper::WriteNext() {
  auto slice = std::make_shared<std::string>();
  slice->reserve(kSliceStations * 64);
  const bool last = table_.Walk(kSliceStations, [&](const velmod::HeardPosition& heard) {
    velmod::AppendPositionLine(*slice, heard);
  });
  Aside(
      [writing = writing_, slice, last, path = path_, &files = env_.files()] {
        if (!writing->file) {
          auto file = files.OpenReplacement(path);
          if (!file) {
            writing->status = file.error();
            return;
          }
          writing->file = std::move(*file);
        }
        writing->status = writing->file->Append(*slice);
        // The new file is put in place only after the last slice, and only if its append
        // succeeded; a slice that fails earlier ends the write in Written.
        if (writing->status && last) writing->status = writing->file->Commit();
      },
      [this, writing = writing_, last] { Written(writing->status, last); });
}

void PositionKeeper::Written(const base::Status& status, bool last) {
  if (!status) {
    // The step that called holds its own share of the Writing, so status stays readable after this
    // reset.
    writing_.reset();
    changed_ = true;  // tried again at the next interval
    if (unkept_.Begins()) say_("the positions heard cannot be kept for a restart: " + status.error().message());
    return;
  }
  if (!last) return WriteNext();
  writing_.reset();
  unkept_.Ends();
}

}  // namespace velmod_runtime
