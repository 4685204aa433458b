// Costs on the editor's drawing path: the listen-address row asks for the
// address list about 60 times a second, and host fields parse what is typed.
#include <benchmark/benchmark.h>

#include "transport/srt/addresses/local_addresses.h"
#include "transport/srt/srt_url.h"

namespace osmivane::srt {
namespace {

void BM_ParseSrtUrl(benchmark::State& state) {
  const std::string text = "srt://192.168.1.20:9000?mode=caller&streamid=studio%20a&passphrase=0123456789&latency=200";
  for (auto _ : state) benchmark::DoNotOptimize(ParseSrtUrl(text));
}
BENCHMARK(BM_ParseSrtUrl);

// A cache hit: the copy every frame pays for a list that cannot dangle.
void BM_CachedAddresses(benchmark::State& state) {
  LocalAddressCache cache;
  cache.Addresses();
  for (auto _ : state) benchmark::DoNotOptimize(cache.Addresses());
}
BENCHMARK(BM_CachedAddresses);

// A rebuild: what the 3-second cache keeps off the drawing path.
void BM_ListAndRank(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RankNetworkInterfaces(ListNetworkInterfaces()));
}
BENCHMARK(BM_ListAndRank);

}  // namespace
}  // namespace osmivane::srt
