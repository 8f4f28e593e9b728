// Speed of encrypting and decrypting 10,000 bytes through the cipher cores, next to the generator
// steps alone that the same work draws (80,000 with 8 bits, 70,000 with 7). Every figure is in
// bytes of plaintext per second, so the rows compare directly.
//
// Goal: a core at most 1.5 times the time of its generator steps. BM_BareSteps is the same count
// of steps as a bare loop of the step's operations built for this machine (bench/native), the
// floor the step loop and the engines are measured against in one run.
//
// BM_BitWork shows the engines' bit work alone, per bit: a block's digits, the three passes each
// way over a drawn table, and the values read back.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "cipher/block_engine.h"
#include "cipher/cipher_phases.h"
#include "cipher/encrypted_file.h"
#include "cipher/file_cipher.h"
#include "cipher/scramble_table.h"
#include "common/byte_sink.h"
#include "generator/chaos_generator.h"
#include "generator/step_path.h"
#include "generator/warm_up.h"
#include "native/bare_step_loop.h"
#include "support/key_sets.h"

namespace {

constexpr std::size_t kPlaintextBytes = 10000;

// The keys, table and warmed-up generator of one benchmark row; a row copies the warmed-up
// generator for each run, as each command starts from the warm-up.
struct Rig {
  explicit Rig(const benchmark::State& state) : keys(morv::test::suggestedKeys()) {
    keys.BlockSize = static_cast<double>(state.range(0));
    keys.Printable = state.range(1) != 0 ? "Y" : "N";
    keys.Bits = state.range(2) != 0 ? "8" : "7";
    morv::deriveFromKeys(keys, table);
    morv::warmUp(warmed, keys);
    for (std::size_t i = 0; i < kPlaintextBytes; ++i) {
      plaintext += static_cast<char>((i * 131 + 7) % (keys.eightBits() ? 256 : 128));
    }
  }

  std::string encrypt(morv::ChaosGenerator& generator) {
    morv::StringSink sink;
    morv::EncryptedFileWriter writer(sink, keys);
    writer.writeHeader("");
    morv::NullCipherObserver quiet;
    morv::encryptText(plaintext, {keys, generator, table}, writer, quiet, [] { return 0.5; });
    return std::string(sink.bytes());
  }

  morv::KeySet keys;
  morv::ScrambleTable table;
  morv::ChaosGenerator warmed;
  std::string plaintext;
};

void BM_Encrypt(benchmark::State& state) {
  Rig rig(state);
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    benchmark::DoNotOptimize(rig.encrypt(generator));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPlaintextBytes));
}

void BM_Decrypt(benchmark::State& state) {
  Rig rig(state);
  morv::ChaosGenerator first = rig.warmed;
  const std::string file = rig.encrypt(first);
  const std::int64_t start = morv::scanStart(morv::checkHeader(file), rig.keys);
  morv::NullCipherObserver quiet;
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    morv::StringSink output;
    morv::decryptFile(file, start, {rig.keys, generator, rig.table}, output, quiet);
    benchmark::DoNotOptimize(output.bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPlaintextBytes));
}

// Keeps a value alive without telling the compiler that memory may have changed, as
// benchmark::DoNotOptimize does: in a step loop that would make it reload the state every step.
void keep(const double& value) { asm volatile("" : : "m"(value)); }

// The steps alone: 8 or 7 per plaintext byte, taken as the engines take them (runSteps, on the
// path of this run).
void BM_GeneratorSteps(benchmark::State& state) {
  Rig rig(state);
  const auto steps = static_cast<std::uint64_t>(kPlaintextBytes) * (rig.keys.eightBits() ? 8 : 7);
  state.SetLabel(morv::stepPathName(morv::chosenStepPath()));
  for (auto _ : state) {
    morv::ChaosGenerator generator = rig.warmed;
    morv::runSteps(generator, steps, [](const morv::ChaosGenerator& stepped) {
      keep(stepped.d1());
      keep(stepped.d2());
      keep(stepped.d3());
    });
    benchmark::DoNotOptimize(generator);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPlaintextBytes));
}

// The same steps as a bare loop on plain locals, for this machine only.
void BM_BareSteps(benchmark::State& state) {
  Rig rig(state);
  const auto steps = static_cast<std::uint64_t>(kPlaintextBytes) * (rig.keys.eightBits() ? 8 : 7);
  const morv::KeySet& k = rig.keys;
  for (auto _ : state) {
    morv::bench::BareRun run{
        k.M, k.O, k.R, k.B, k.D, k.BlockSize, rig.warmed.X(), rig.warmed.Y(), rig.warmed.Z()};
    morv::bench::bareCheckLoop(run, steps);
    benchmark::DoNotOptimize(run);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPlaintextBytes));
}

// A block of 8-bit values through enciphering's passes and deciphering's, over a table drawn as
// the engine draws it.
void BM_BitWork(benchmark::State& state) {
  Rig rig(state);
  const int blockSize = static_cast<int>(state.range(0));
  morv::ChaosGenerator generator = rig.warmed;
  morv::BlockEngine engine(rig.keys, rig.table);
  morv::StringSink sink;
  morv::EncryptedFileWriter writer(sink, rig.keys);
  morv::NullCipherObserver quiet;
  engine.encipher(rig.plaintext, generator, writer, quiet);  // fills the table
  morv::BlockBits bits(8, blockSize);
  bits.noteTable(rig.table);
  morv::SecretText values;
  for (auto _ : state) {
    bits.setValues(rig.plaintext);
    bits.exchangeRising(1);
    bits.alterBitValues();
    bits.exchangeRising(3);
    bits.exchangeFalling(3);
    bits.alterBitValues();
    bits.exchangeFalling(1);
    bits.readValues(values);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * bits.bitCount());
}

// Block size, printable, 8 bits.
void CipherRows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"block", "printable", "eight"});
  for (const int blockSize : {16, 1000}) {
    for (const int printable : {1, 0}) {
      for (const int eightBits : {1, 0}) b->Args({blockSize, printable, eightBits});
    }
  }
  b->Unit(benchmark::kMicrosecond);
}

void StepRows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"block", "printable", "eight"});
  b->Args({16, 1, 1})->Args({16, 1, 0});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BareSteps)->Apply(StepRows);
BENCHMARK(BM_GeneratorSteps)->Apply(StepRows);
BENCHMARK(BM_BitWork)
    ->ArgNames({"block", "printable", "eight"})
    ->Args({16, 0, 1})
    ->Args({1000, 0, 1});
BENCHMARK(BM_Encrypt)->Apply(CipherRows);
BENCHMARK(BM_Decrypt)->Apply(CipherRows);

}  // namespace

BENCHMARK_MAIN();
