#include "batch/sweep_batch.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/analyze_batch.h"
#include "batch/batch_io.h"
#include "batch/json_line.h"
#include "batch/many_file_run.h"
#include "batch/step_progress.h"
#include "batch/sweep_grid.h"
#include "batch/sweep_output.h"
#include "batch/warmed_up_keys.h"
#include "common/run_on_threads.h"
#include "text/shown_name.h"

namespace morv {

namespace {

Json keysJson(const KeySet& keys) {
  Json json;
  json["M"] = jsonNumber(keys.M);
  json["O"] = jsonNumber(keys.O);
  json["R"] = jsonNumber(keys.R);
  json["B"] = jsonNumber(keys.B);
  json["D"] = jsonNumber(keys.D);
  json["X"] = jsonNumber(keys.X);
  json["Y"] = jsonNumber(keys.Y);
  json["Z"] = jsonNumber(keys.Z);
  json["Begin"] = jsonNumber(keys.Begin);
  json["block_size"] = jsonNumber(keys.BlockSize);
  json["printable"] = keys.Printable;
  json["bits"] = keys.Bits;
  return json;
}

// The key sets of a sweep: a grid over a base key set, or the key files given.
class SweepKeySets {
 public:
  SweepKeySets(const BatchArguments& arguments, std::uint64_t steps) : steps_(steps) {
    if (arguments.has("--grid")) {
      grid_ = parseSweepGrid(arguments.value("--grid"));
      files_.push_back(arguments.value("--keys"));
    } else {
      files_ = arguments.positionals;
    }
    // Every key file loads before any analysis: a sweep of hours does not end on a typing error.
    for (const std::string& file : files_) {
      loaded_.push_back(loadWarmedUpKeys(file));
      protected_.emplace(loaded_.back()->keyFile, kIsTheKeyFile);
    }
  }

  std::size_t size() const { return grid_ ? grid_->size() : files_.size(); }
  const ProtectedFiles& keyFiles() const { return protected_; }

  // The line of key set `index` up to its analysis: what a line of the same key set and steps
  // begins with, in any run.
  std::string lineStart(std::size_t index) const {
    std::string line = jsonLine(lineHead(index), false);
    line.resize(line.size() - 2);  // its "}" and line end
    return line + ",";
  }

  // The whole line of key set `index`, with its analysis.
  std::string line(std::size_t index) const {
    Json json = lineHead(index);
    try {
      const std::unique_ptr<WarmedUpKeys> warmed =
          grid_ ? warmUpKeySet(keysOf(index), files_.front())
                : std::make_unique<WarmedUpKeys>(*loaded_[index]);
      try {
        json["analysis"] = analysisJson(analyzeKeys(warmed->keys, warmed->generator, steps_));
      } catch (const Failure& failure) {
        throw failure.retold(keyFailureText(failure));
      }
    } catch (const Failure& failure) {
      json["failure"] = failure.what();
    }
    return jsonLine(json, false);
  }

 private:
  KeySet keysOf(std::size_t index) const {
    return grid_ ? grid_->keySet(loaded_.front()->keys, index) : loaded_[index]->keys;
  }

  Json lineHead(std::size_t index) const {
    Json json;
    json["index"] = index;
    json["keys"] = keysJson(keysOf(index));
    if (!grid_) json["key_file"] = files_[index];
    json["steps"] = steps_;
    return json;
  }

  std::uint64_t steps_;
  std::optional<SweepGrid> grid_;
  std::vector<std::string> files_;
  std::vector<std::unique_ptr<WarmedUpKeys>> loaded_;
  ProtectedFiles protected_;
};

}  // namespace

int RunSweepSubcommand(const BatchArguments& arguments, BatchHost& host) {
  const std::string& path = arguments.value("--out");
  if (path == "-") {
    throw UsageError{"a sweep writes to a file it can take up again, not to standard output"};
  }
  const std::uint64_t steps = analysisSteps(arguments);
  const SweepShard shard =
      arguments.has("--shard") ? parseSweepShard(arguments.value("--shard")) : SweepShard{};
  const std::size_t jobs = jobsOf(arguments);
  const SweepKeySets keySets(arguments, steps);
  SweepOutput output(path, keySets.keyFiles());

  // What the output holds already: each line must be one of this sweep's, as this run would
  // write it, or the run stops before it writes anything.
  std::vector<bool> written(keySets.size());
  bool droppedCut = false;
  std::vector<SweepLine> lines = output.scan(
      [&](std::size_t line, std::size_t index, std::string_view head) {
        const std::string where = "line " + std::to_string(line);
        if (index >= written.size() || !shard.takes(index)) {
          throw Failure(where + " is of key set " + std::to_string(index) +
                        ", which is not one of this sweep's share")
              .about(path);
        }
        if (written[index]) {
          throw Failure(where + " repeats key set " + std::to_string(index)).about(path);
        }
        if (!head.starts_with(keySets.lineStart(index))) {
          throw Failure(where + " has other keys or steps than key set " + std::to_string(index) +
                        " of this sweep: a sweep goes on only over its own output")
              .about(path);
        }
        written[index] = true;
      },
      &droppedCut);
  if (droppedCut) {
    host.err << "morvathelin: warning: " << shownName(path)
             << ": dropped a last line that an ended run had cut\n";
  }

  std::vector<std::size_t> todo;
  for (std::size_t index = 0; index < keySets.size(); ++index) {
    if (shard.takes(index) && !written[index]) todo.push_back(index);
  }
  std::mutex writing;
  std::atomic<bool> failed{false};
  std::size_t done = 0;
  {
    StepProgress progress(host.errIsTerminal ? &host.err : nullptr, "key sets", RateShown::No);
    progress.show("sweep", 0, todo.size());
    runOnThreads(todo.size(), jobs, [&](std::size_t item, std::size_t) {
      if (failed) return;
      const std::string line = keySets.line(todo[item]);
      const std::lock_guard lock(writing);
      if (failed) return;
      try {
        output.append(line);
      } catch (...) {
        failed = true;
        throw;
      }
      ++done;
      progress.show("sweep", done, todo.size());
    });
  }
  output.sync();
  // Read again rather than kept: the offsets of the lines appended are the file's to tell.
  lines = output.scan([](std::size_t, std::size_t, std::string_view) {});
  output.putInOrder(std::move(lines), keySets.keyFiles());
  return 0;
}

}  // namespace morv
