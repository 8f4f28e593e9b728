// Speed of the encrypt command through its whole dialogue, next to the core alone on the same
// text: 10,000 bytes at block size 16, printable, 8 bits, so 625 blocks, each with its progress
// screen and six tones (3,751 tones with the header's). The command reads the plaintext from a
// temporary directory as C:, answers every question from a scripted terminal and writes the
// encrypted file there; the core writes to memory and shows nothing.
//
// Goal: the command within 2 times the core.

#include <benchmark/benchmark.h>

#include <string>

#include "cipher/cipher_phases.h"
#include "cipher/encrypt_command.h"
#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "console/console.h"
#include "files/disk_drives.h"
#include "generator/chaos_generator.h"
#include "generator/warm_up.h"
#include "support/fixed_host.h"
#include "support/key_sets.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kPlaintextBytes = 10000;

// The keys accepted and the generator warmed up once; each run starts from a copy of the
// warmed-up generator, as each command starts from the warm-up.
struct Rig {
  Rig() : keys(morv::test::suggestedKeys()) {
    morv::deriveFromKeys(keys, table);
    morv::warmUp(warmed, keys);
    for (std::size_t i = 0; i < kPlaintextBytes; ++i) {
      plaintext += static_cast<char>((i * 131 + 7) % 256);
    }
    c.write("PLAIN.TXT", plaintext);
  }

  morv::KeySet keys;
  morv::ScrambleTable table;
  morv::ChaosGenerator warmed;
  std::string plaintext;
  morv::test::TempDir c;
  morv::DiskDrives drives{c.path(), {}};
};

void BM_EncryptCommand(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    morv::test::ScriptedTerminal terminal;
    terminal.type("CPLAIN.TXT\rNCOUT.ENC\rY\r ");
    morv::Console console(terminal);
    morv::test::FixedClock clock;
    morv::test::FixedRandom random;
    morv::ChaosGenerator generator = rig.warmed;
    morv::RunEncryptCommand(console, rig.drives, clock, random, {rig.keys, generator, rig.table});
    benchmark::DoNotOptimize(terminal.tones().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPlaintextBytes));
}

void BM_EncryptCore(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    morv::StringSink sink;
    morv::EncryptedFileWriter writer(sink, rig.keys);
    writer.writeHeader("");
    morv::NullCipherObserver quiet;
    morv::encryptText(rig.plaintext, {rig.keys, generator, rig.table}, writer, quiet,
                      [] { return 0.5; });
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPlaintextBytes));
}

BENCHMARK(BM_EncryptCore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncryptCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
