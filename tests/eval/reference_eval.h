// The plain evaluation the fast one is compared with.
#pragma once

int reference_evaluate();
int reference_evaluate_opening();
int reference_evaluate_middlegame();
int reference_evaluate_endgame();
