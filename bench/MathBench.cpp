// The hot geometry operations: matrix products and inverses, point transforms, quaternion
// interpolation and decomposition, each over a small batch so the figures are per call.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Quaternion.h"

namespace {

using namespace Talvek;

constexpr int BATCH = 1024;

std::vector<Matrix> makeTransforms() {
    std::vector<Matrix> transforms;
    for (int i = 0; i < BATCH; ++i) {
        const float f = static_cast<float>(i);
        transforms.push_back(Matrix::Translation(f, -f, 2 * f) *
                             Matrix::RotationEuler(Degree(f), Degree(2 * f), Degree(3 * f)) *
                             Matrix::Scale(1 + f / BATCH, 2, 3));
    }
    return transforms;
}

void MatrixProduct(benchmark::State& state) {
    const std::vector<Matrix> transforms = makeTransforms();
    std::vector<Matrix> out(BATCH);
    const Matrix view = Matrix::LookAt({0, 5, -10}, Vector3::Zero, Vector3::UnitY);
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i) {
            out[i] = view * transforms[i];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(MatrixProduct);

void MatrixInverse(benchmark::State& state) {
    const std::vector<Matrix> transforms = makeTransforms();
    std::vector<Matrix> out(BATCH);
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i) {
            out[i] = transforms[i].Inversed();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(MatrixInverse);

void MatrixTransformPoint(benchmark::State& state) {
    const Matrix m = makeTransforms()[17];
    std::vector<Vector3> points(BATCH);
    for (int i = 0; i < BATCH; ++i) {
        points[i] = Vector3(static_cast<float>(i), 1, 2);
    }
    for (auto _ : state) {
        for (Vector3& p : points) {
            m.Transform(p);
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(MatrixTransformPoint);

void MatrixDecompose(benchmark::State& state) {
    const std::vector<Matrix> transforms = makeTransforms();
    Vector3 t, s;
    Vector4 r;
    for (auto _ : state) {
        for (const Matrix& m : transforms) {
            m.Decompose(t, r, s);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(MatrixDecompose);

void QuaternionSlerp(benchmark::State& state) {
    const Quaternion a(Vector3(1, 2, 3), 0.3f);
    const Quaternion b(Vector3(-1, 0, 2), 2.1f);
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i) {
            benchmark::DoNotOptimize(Quaternion::Slerp(a, b, static_cast<float>(i) / BATCH));
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(QuaternionSlerp);

}  // namespace
