// Static evaluation in three phases.
#pragma once

// The static score of the position for the side to move, by game phase.
int evaluate();
int evaluate_opening();
int evaluate_middlegame();
int evaluate_endgame();
