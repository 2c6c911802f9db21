/*
 * Makes a map node as an LNDevice of kind ElementNode.
 */
#include "model/LNNode.h"

LNNode::LNNode(int id) : LNDevice(id, ElementNode, nullptr) {}
