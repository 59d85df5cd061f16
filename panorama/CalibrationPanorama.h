#pragma once
#include "panorama/EstimationResult.h"
#include "panorama/RigCalibration.h"

// The panorama as the calibration alone places it (every camera under pure rotation),
// drawn until an estimation refines it.
EstimationResult CalibrationPanorama(const RigCalibration& calibration);
