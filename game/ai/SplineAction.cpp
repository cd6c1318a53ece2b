#include "game/ai/SplineAction.h"

#include "game/ai/NodeFactory.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<SplineAction> splineRegistrar(SplineAction::Id);
const ActionRegistrar<SplineChangeSpeedAction> speedRegistrar(SplineChangeSpeedAction::Id);
const ActionRegistrar<SplineToPlayerAction> toPlayerRegistrar(SplineToPlayerAction::Id);
const ActionRegistrar<CheckSplineCounterAction> counterRegistrar(CheckSplineCounterAction::Id);
const ActionRegistrar<ExitSplineAction> exitRegistrar(ExitSplineAction::Id);
}  // namespace

void SplineAction::DeclareProperties() {
    AddProperty<&SplineAction::isPlayer_>("IsPlayer");
    AddProperty<&SplineAction::radius_>("Radius");
    AddProperty<&SplineAction::height_>("Height");
}

int SplineAction::Execute(float) {
    RandomSplineHandle spline = Spline();
    if (!spline.Exists() || !spline.Transform().Exists()) {
        return StatusError;
    }
    if (spline.Active() != 0) {
        return StatusSuccess;
    }
    spline.Counter(0);
    spline.Active(1);
    spline.HeightRange(height_);
    spline.Radius(radius_);
    spline.AroundPlayer(isPlayer_ ? 1 : 0);
    if (!isPlayer_) {
        spline.Anchor(spline.Transform().WorldPosition());
    }
    return StatusSuccess;
}

void SplineChangeSpeedAction::DeclareProperties() {
    AddProperty<&SplineChangeSpeedAction::speed_>("Speed");
    AddProperty<&SplineChangeSpeedAction::time_>("Time");
}

int SplineChangeSpeedAction::Execute(float) {
    RandomSplineHandle spline = Spline();
    if (!spline.Exists()) {
        return StatusError;
    }
    spline.ChangeSpeed(speed_, time_);
    return StatusSuccess;
}

int SplineToPlayerAction::Execute(float) {
    RandomSplineHandle spline = Spline();
    if (!spline.Exists()) {
        return StatusError;
    }
    if (spline.Counter() == 0) {
        spline.Counter(1);
    }
    return StatusSuccess;
}

void CheckSplineCounterAction::DeclareProperties() { AddProperty<&CheckSplineCounterAction::count_>("Count"); }

int CheckSplineCounterAction::Execute(float) {
    const RandomSplineHandle spline = Spline();
    if (!spline.Exists()) {
        return StatusError;
    }
    return spline.Counter() >= 0 && unsigned(spline.Counter()) == count_ ? StatusSuccess : StatusFailure;
}

int ExitSplineAction::Execute(float) {
    RandomSplineHandle spline = Spline();
    if (!spline.Exists()) {
        return StatusError;
    }
    spline.Active(0);
    return StatusSuccess;
}

}  // namespace Quillmoor
